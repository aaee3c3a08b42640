// Latency and audio through the loaded module: taps, grid, crossfade, bypass, instance isolation.

#include "VelquorTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
using namespace velquor::testhost;

// Offset choices as normalised values: index / 6.
constexpr float minusOneBar = 0.0f;
constexpr float now = 0.5f;
constexpr int numChoices = 7;

// 48000 Hz at 120 bpm in 4/4: a quarter note is 24000 frames, the grid steps every 6000.
constexpr double sampleRate48k = 48000.0;
constexpr int quarterNote48k = 24000;
constexpr int gridStep48k = 6000;
constexpr int blockSize = 500; // divides the grid step, so grid lines fall on block starts

// The default crossfade, 0.0010553 s, spans 50.65 frames at 48000 Hz; a fade is over after 51.
constexpr int fadeFrames48k = 51;
constexpr float fadeRate48k = 0.019742532f;

/** Reproducible noise well inside the input limits, different on both channels. */
juce::AudioBuffer<float> noise (int numFrames, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numFrames);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            buffer.setSample (channel, frame, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

/** Both channels equal the input delayed by the given frames, sample for sample, over a range. */
void expectDelayedCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                        int delay, int fromFrame, int toFrame)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = fromFrame; frame < toFrame; ++frame)
            ASSERT_EQ (output.getSample (channel, frame), input.getSample (channel, frame - delay))
                << "channel " << channel << " frame " << frame;
}

/** After a pause of the engine, "now" plays on from the frame a quarter note before the pause. */
void expectContinuation (const juce::AudioBuffer<float>& after, const juce::AudioBuffer<float>& before)
{
    const int resumeFrom = before.getNumSamples() - quarterNote48k;
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < after.getNumSamples(); ++frame)
            ASSERT_EQ (after.getSample (channel, frame), before.getSample (channel, resumeFrom + frame))
                << "channel " << channel << " frame " << frame;
}

class HostedAudioTest : public ::testing::Test
{
  protected:
    std::unique_ptr<HostedPlugin> createPlugin (double sampleRate = sampleRate48k, double bpm = 120.0)
    {
        auto plugin = PluginHost::shared().createPreparedPlugin (sampleRate, blockSize);
        if (plugin != nullptr)
            plugin->playHead().bpm = bpm;
        return plugin;
    }
};

TEST_F (HostedAudioTest, LatencyIsZeroUntilTheFirstFrameThenOneQuarterNote)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->latencySamples (50), 0);

    plugin->processSilence (blockSize);
    EXPECT_TRUE (plugin->waitForLatency (quarterNote48k));
}

TEST_F (HostedAudioTest, LatencyIsZeroWhileTheHostRecords)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->processSilence (blockSize);
    ASSERT_TRUE (plugin->waitForLatency (quarterNote48k));

    plugin->playHead().isRecording = true;
    plugin->processSilence (blockSize);
    EXPECT_TRUE (plugin->waitForLatency (0));

    plugin->playHead().isRecording = false;
    plugin->processSilence (blockSize);
    EXPECT_TRUE (plugin->waitForLatency (quarterNote48k));
}

TEST_F (HostedAudioTest, SilentUntilTheFirstGridLineThenFadesIn)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameter (offsetParameter, minusOneBar); // no delay: the fade-in shows on the input itself

    const auto input = noise (2 * gridStep48k, 1);
    const auto output = plugin->process (input);

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame <= gridStep48k; ++frame)
            ASSERT_EQ (output.getSample (channel, frame), 0.0f) << "frame " << frame;

    // The ramp opens on the frame after the grid line, the gain following its square root.
    for (int step = 1; step < fadeFrames48k; ++step)
    {
        const float expectedGain = std::sqrt (static_cast<float> (step) * fadeRate48k);
        const int frame = gridStep48k + step;
        EXPECT_NEAR (output.getSample (0, frame), expectedGain * input.getSample (0, frame), 1.0e-5f) << step;
    }
    expectDelayedCopy (output, input, 0, gridStep48k + fadeFrames48k, input.getNumSamples());
}

TEST_F (HostedAudioTest, NowIsTheInputDelayedByOneQuarterNoteAtUnitGain)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_FLOAT_EQ (plugin->parameter (offsetParameter).getValue(), now);

    const auto input = noise (quarterNote48k + 2 * gridStep48k, 2);
    const auto output = plugin->process (input);

    for (int frame = 0; frame < quarterNote48k; ++frame)
        ASSERT_EQ (output.getSample (0, frame), 0.0f) << "frame " << frame;
    expectDelayedCopy (output, input, quarterNote48k, quarterNote48k, input.getNumSamples());
}

TEST_F (HostedAudioTest, MonoLayoutDelaysTheSingleChannelAlike)
{
    auto plugin =
        PluginHost::shared().createPreparedPlugin (sampleRate48k, blockSize, juce::AudioChannelSet::mono());
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->instance().getTotalNumInputChannels(), 1);

    const auto stereoNoise = noise (quarterNote48k + gridStep48k, 9);
    juce::AudioBuffer<float> input (1, stereoNoise.getNumSamples());
    input.copyFrom (0, 0, stereoNoise, 0, 0, stereoNoise.getNumSamples());
    const auto output = plugin->process (input);

    for (int frame = quarterNote48k; frame < input.getNumSamples(); ++frame)
        ASSERT_EQ (output.getSample (0, frame), input.getSample (0, frame - quarterNote48k)) << frame;
}

TEST_F (HostedAudioTest, StoppedTransportNeverReachesAGridLine)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->playHead().isPlaying = false;
    plugin->setParameter (offsetParameter, minusOneBar);

    const auto output = plugin->process (noise (4 * gridStep48k, 10));
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
    EXPECT_TRUE (plugin->waitForLatency (quarterNote48k)); // the tempo is still read
}

TEST_F (HostedAudioTest, EveryChoiceDelaysByItsShareOfTheTempoAt44100And128Bpm)
{
    // A quarter note at 128 bpm is 20671.875 frames; a beat (a sixteenth in 4/4) 5167.97.
    constexpr int expectedDelays[numChoices] = {0, 10335, 15503, 20671, 25838, 31006, 41342};
    constexpr int impulseFrame = 8000; // after the first grid line and its fade
    constexpr int length = impulseFrame + 41342 + blockSize;

    for (int choice = 0; choice < numChoices; ++choice)
    {
        SCOPED_TRACE (choice);
        auto plugin = createPlugin (44100.0, 128.0);
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (offsetParameter, static_cast<float> (choice) / (numChoices - 1));

        juce::AudioBuffer<float> input (2, length);
        input.clear();
        input.setSample (0, impulseFrame, 1.0f);
        input.setSample (1, impulseFrame, 0.5f);
        const auto output = plugin->process (input);

        EXPECT_TRUE (plugin->waitForLatency (20671));

        int found = -1;
        for (int frame = 0; frame < length; ++frame)
        {
            if (output.getSample (0, frame) != 0.0f || output.getSample (1, frame) != 0.0f)
            {
                EXPECT_EQ (found, -1) << "a second echo at " << frame;
                found = frame;
            }
        }
        ASSERT_NE (found, -1);
        EXPECT_EQ (found - impulseFrame, expectedDelays[choice]);
        EXPECT_EQ (output.getSample (0, found), 1.0f);
        EXPECT_EQ (output.getSample (1, found), 0.5f);
    }
}

TEST_F (HostedAudioTest, NewChoiceSoundsFromTheNextGridLineWithAnEqualPowerCrossfade)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameter (offsetParameter, minusOneBar);

    // Left is 1 only in the first half second, right only afterwards: around the switch at frame
    // 30000 the old tap (no delay) reads the right channel's 1 and the new one ("now", 24000 back)
    // the left channel's 1, so each channel shows one tap's gain.
    constexpr int switchRequested = 29000;
    constexpr int gridLine = 5 * gridStep48k;
    constexpr int edge = 12000;
    const int length = gridLine + gridStep48k;
    juce::AudioBuffer<float> input (2, length);
    for (int frame = 0; frame < length; ++frame)
    {
        input.setSample (0, frame, frame < edge ? 1.0f : 0.0f);
        input.setSample (1, frame, frame < edge ? 0.0f : 1.0f);
    }

    juce::AudioBuffer<float> head (2, switchRequested);
    for (int channel = 0; channel < 2; ++channel)
        head.copyFrom (channel, 0, input, channel, 0, switchRequested);
    plugin->process (head);

    plugin->setParameter (offsetParameter, now);
    juce::AudioBuffer<float> tail (2, length - switchRequested);
    for (int channel = 0; channel < 2; ++channel)
        tail.copyFrom (channel, 0, input, channel, switchRequested, length - switchRequested);
    const auto output = plugin->process (tail);
    const auto at = [&] (int channel, int frame)
    { return output.getSample (channel, frame - switchRequested); };

    // Nothing changes before the grid line.
    for (int frame = switchRequested; frame <= gridLine; ++frame)
    {
        ASSERT_EQ (at (0, frame), 0.0f) << frame;
        ASSERT_EQ (at (1, frame), 1.0f) << frame;
    }

    for (int step = 1; step < fadeFrames48k; ++step)
    {
        const float rising = static_cast<float> (step) * fadeRate48k;
        const float incoming = at (0, gridLine + step);
        const float outgoing = at (1, gridLine + step);
        EXPECT_NEAR (incoming, std::sqrt (rising), 1.0e-4f) << step;
        if (outgoing != 0.0f)
            EXPECT_NEAR (incoming * incoming + outgoing * outgoing, 1.0f, 1.0e-4f) << step;
        else
            EXPECT_LE (1.0f - rising, 0.001f) << "the old tap fell silent early at " << step;
    }

    for (int frame = gridLine + fadeFrames48k; frame < length; ++frame)
    {
        ASSERT_EQ (at (0, frame), 1.0f) << frame;
        ASSERT_EQ (at (1, frame), 0.0f) << frame;
    }
}

TEST_F (HostedAudioTest, BypassPassesTheInputAndLeavesTheEngineAlone)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);

    constexpr int before = 30000;
    constexpr int bypassed = 10000;
    const auto first = noise (before, 3);
    plugin->process (first);

    plugin->setParameter (bypassParameter, 1.0f);
    const auto during = noise (bypassed, 4);
    const auto passed = plugin->process (during);
    expectDelayedCopy (passed, during, 0, 0, bypassed);

    // Back in, the taps read on where they left off: the bypassed audio never reached the ring.
    plugin->setParameter (bypassParameter, 0.0f);
    const auto after = plugin->process (noise (quarterNote48k, 5));
    expectContinuation (after, first);
}

TEST_F (HostedAudioTest, DeactivationKeepsTheRingAndTheTaps)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto first = noise (30000, 6);
    plugin->process (first);

    plugin->release();
    plugin->prepare (sampleRate48k, blockSize);

    const auto after = plugin->process (noise (quarterNote48k, 7));
    expectContinuation (after, first);
}

TEST_F (HostedAudioTest, TwoInstancesShareNothing)
{
    auto first = createPlugin();
    auto second = createPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Noise of its own for each, the blocks interleaved as a host with two tracks runs them: each
    // must play back its own input a quarter note late, untouched by the other's.
    const int length = quarterNote48k + 2 * gridStep48k;
    const auto firstInput = noise (length, 8);
    const auto secondInput = noise (length, 11);
    juce::AudioBuffer<float> firstOutput (2, length), secondOutput (2, length);
    for (int start = 0; start < length; start += blockSize)
    {
        for (auto [plugin, input, output] : {std::tuple{first.get(), &firstInput, &firstOutput},
                                             std::tuple{second.get(), &secondInput, &secondOutput}})
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, *input, channel, start, blockSize);
            plugin->processBlock (block);
            for (int channel = 0; channel < 2; ++channel)
                output->copyFrom (channel, start, block, channel, 0, blockSize);
        }
    }

    EXPECT_EQ (firstOutput.getMagnitude (0, quarterNote48k), 0.0f);
    EXPECT_EQ (secondOutput.getMagnitude (0, quarterNote48k), 0.0f);
    expectDelayedCopy (firstOutput, firstInput, quarterNote48k, quarterNote48k, length);
    expectDelayedCopy (secondOutput, secondInput, quarterNote48k, quarterNote48k, length);

    first->setParameter (offsetParameter, minusOneBar);
    EXPECT_FLOAT_EQ (second->parameter (offsetParameter).getValue(), now);
}
} // namespace
