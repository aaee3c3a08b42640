// The shipped engine against its plain reading, frame by frame and bit for bit, in-process.
#include "HostileScenario.h"
#include "ReferenceEngine.h"

#include "effect/VelquorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** Sets a parameter as a host's state load does, without notifying anyone. */
void setNormalised (juce::AudioProcessorParameter& parameter, float value)
{
    // Writing through setValue puts the normalised value straight into the parameter, and the
    // processor reads it on its next block.
    parameter.setValue (value);
}

using namespace velquor::testing;

constexpr float outputBound = 9.0f * 30.0f; // nine taps at unit gain over inputs limited to 30

// Comparing bit patterns instead of values makes 0.0f and -0.0f differ, and a NaN matches only a
// NaN with the same bits; operator== would treat the first pair as equal and would never match a
// NaN.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct EngineUnderTest
{
    // The play head is attached before any block runs. Rate and block size start at 48 kHz and 512
    // frames and change only when a block sets sampleRateChanged.
    EngineUnderTest()
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (48000.0, 512);
    }

    /** Runs one block through both engines; returns the first mismatch, or an empty text. */
    std::string run (const ScenarioBlock& block, std::vector<float>& left, std::vector<float>& right)
    {
        playHead.transport = block.transport;
        // With hasPlayHead false the processor gets nullptr, so it sees no play head at all; the
        // scripted play head still holds the transport but is never asked.
        processor.setPlayHead (block.transport.hasPlayHead ? &playHead : nullptr);
        // The rate changes before the reference runs, because the reference is passed
        // processor.getSampleRate() and must see the same rate as the processor.
        if (block.sampleRateChanged)
            processor.setRateAndBufferSizeDetails (block.sampleRate, 512);
        // Both parameters are set before either engine runs, so both engines use the same offset
        // and crossfade for the whole block.
        setNormalised (*processor.timeOffset, block.offset);
        setNormalised (*processor.crossfade, block.crossfade);

        // The reference works on copies because the processor overwrites left and right in place,
        // and both engines must start from the same input.
        auto expectedLeft = left;
        auto expectedRight = right;
        reference.processBlock (expectedLeft.data(), expectedRight.data(), block.numFrames, block.transport,
                                processor.getSampleRate(), block.offset, block.crossfade);

        // The buffer wraps the caller's storage without allocating, so processBlock leaves its
        // output in left and right.
        float* channels[] = {left.data(), right.data()};
        juce::AudioBuffer<float> buffer (channels, 2, block.numFrames);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int frame = 0; frame < block.numFrames; ++frame)
        {
            const auto index = static_cast<std::size_t> (frame);
            // Bit equality is checked first. A later bound failure therefore means both engines
            // produced the same bad value.
            if (!sameBits (left[index], expectedLeft[index]) ||
                !sameBits (right[index], expectedRight[index]))
                return "frame " + std::to_string (frame) + ": (" + std::to_string (left[index]) + ", " +
                       std::to_string (right[index]) + ") instead of (" +
                       std::to_string (expectedLeft[index]) + ", " + std::to_string (expectedRight[index]) +
                       ")";
            // The negated <= also fails on NaN, because every comparison with NaN is false.
            if (!(std::fabs (left[index]) <= outputBound && std::fabs (right[index]) <= outputBound))
                return "frame " + std::to_string (frame) + " is not finite or out of bounds";
            // Only the left channel counts towards the audible total.
            if (left[index] != 0.0f)
                ++audibleFrames;
        }
        // Both sides report the latency set on their last frame, so it is compared once, after the
        // block.
        if (processor.getLatencySamples() != reference.latency())
            return "latency " + std::to_string (processor.getLatencySamples()) + " instead of " +
                   std::to_string (reference.latency());
        // The internal state is compared as well, so a divergence that has not yet reached the
        // output still fails this block.
        return stateMismatch();
    }

    std::string stateMismatch() const
    {
        const auto engine = processor.engine();
        // The write index must equal the reference's and must also lie within 0..ringMask.
        if (engine.writeIndex != reference.writeIndex || engine.writeIndex < 0 ||
            engine.writeIndex > VelquorAudioProcessor::ringMask)
            return "write index " + std::to_string (engine.writeIndex);
        for (int tap = 0; tap < VelquorAudioProcessor::numTaps; ++tap)
        {
            const auto& ramp = engine.tapRamps[tap];
            const auto& expected = reference.ramps[static_cast<std::size_t> (tap)];
            // All three ramp fields are compared by bits, for the same reason as the output
            // samples.
            if (engine.tapDelays[tap] != reference.tapDelays[static_cast<std::size_t> (tap)] ||
                !sameBits (ramp.current, expected.current) || !sameBits (ramp.target, expected.target) ||
                !sameBits (ramp.rate, expected.rate))
                return "tap " + std::to_string (tap) + " differs";
            // Written negated so that a NaN ramp also fails.
            if (!(ramp.current >= 0.0f && ramp.current <= 1.0f))
                return "ramp " + std::to_string (tap) + " left 0..1";
        }
        // lastGridFraction is a double compared with !=, so exact equality is required.
        if (engine.samplesPerBarWhole != reference.samplesPerBarWhole ||
            engine.lastGridFraction != reference.lastGridFraction)
            return "tempo values differ";
        return {};
    }

    VelquorAudioProcessor processor;
    ScriptedPlayHead playHead;
    ReferenceEngine reference;
    long audibleFrames = 0; // a comparison of silence with silence would prove nothing
};

TEST (ReferenceEngine, MatchesTheShippedEngineBitForBitUnderHostileSessions)
{
    // This is the upper bound on block length handed to the scenario. The vectors start at this
    // size and are resized to each block.
    constexpr int longestBlock = 20000;
    // Each seed gets a fresh pair of engines, so no state carries over from one seed to the next.
    for (const unsigned seed : {1u, 2u, 3u})
    {
        EngineUnderTest engines;
        HostileScenario scenario (seed, longestBlock);
        std::vector<float> left (longestBlock), right (longestBlock);
        for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
        {
            const auto block = scenario.nextBlock();
            // Each vector must hold exactly numFrames samples, because run copies whole vectors
            // for the reference.
            left.resize (static_cast<std::size_t> (block.numFrames));
            right.resize (static_cast<std::size_t> (block.numFrames));
            scenario.fillInput (left.data(), block.numFrames);
            scenario.fillInput (right.data(), block.numFrames);
            const auto mismatch = engines.run (block, left, right);
            // The test stops at the first mismatch, since every later block would start from state
            // that has already diverged.
            ASSERT_EQ (mismatch, "") << "seed " << seed << ", block " << blockIndex;
        }
        // The count covers all 600 blocks of this seed.
        EXPECT_GT (engines.audibleFrames, 100000) << "seed " << seed;
    }
}

// Short blocks at a steady tempo with long crossfades: ramps are under way most of the time.
TEST (ReferenceEngine, MatchesDuringCrossfadesAtSteadyTempo)
{
    EngineUnderTest engines;
    std::mt19937 random (7);
    std::vector<float> left, right;
    double ppq = 0.0;
    for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
    {
        ScenarioBlock block;
        block.numFrames = 32;
        block.transport.bpm = 174.0;
        block.transport.numerator = 7;
        block.transport.ppqPosition = ppq;
        // blockIndex / 40 % 7 steps through 0..6 once every 40 blocks, and dividing by 6 maps that
        // to 0, 1/6 … 1; for example, block 85 gives 2, which is an offset of 0.333.
        block.offset = static_cast<float> (blockIndex / 40 % 7) / 6.0f;
        // The crossfade switches between 1.0 and 0.7 every 250 blocks, which restarts the ramps.
        block.crossfade = blockIndex % 500 < 250 ? 1.0f : 0.7f;
        // The position advances by the quarter notes in 32 frames at 174 bpm and 48 kHz: 32 × 174
        // / 2,880,000 ≈ 0.001933 per block.
        ppq += 32 * 174.0 / (60.0 * 48000.0);

        left.assign (32, 0.0f);
        right.assign (32, 0.0f);
        for (int frame = 0; frame < 32; ++frame)
        {
            left[static_cast<std::size_t> (frame)] =
                std::uniform_real_distribution<float> (-1.0f, 1.0f) (random);
            right[static_cast<std::size_t> (frame)] =
                std::uniform_real_distribution<float> (-1.0f, 1.0f) (random);
        }
        ASSERT_EQ (engines.run (block, left, right), "") << "block " << blockIndex;
    }
    // 3000 blocks of 32 frames is 96,000 frames, and more than 50,000 of them must be non-zero on
    // the left.
    EXPECT_GT (engines.audibleFrames, 50000);
}
} // namespace
