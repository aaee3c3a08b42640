#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
constexpr float choiceValue (int index)
{
    return static_cast<float> (index) / 6.0f;
}

std::vector<float> noise (std::size_t frames, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (frames);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

/** Index of the first frame whose magnitude exceeds the threshold, or -1. */
long firstAbove (const std::vector<float>& samples, float threshold = 0.0f)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs (samples[i]) > threshold)
            return static_cast<long> (i);
    return -1;
}

struct WorkedExample
{
    double sampleRate;
    double bpm;
    double samplesPerBar;
    double samplesPerBeat;
    int latency;
    std::array<int, 7> delays;
};

class TempoValues : public testing::TestWithParam<WorkedExample>
{
};

TEST_P (TempoValues, MatchTheWorkedExample)
{
    const auto& example = GetParam();
    EffectHarness harness (example.sampleRate, example.bpm);
    EXPECT_EQ (harness.effect.getLatencySamples(), 0) << "no latency before the first frame";

    harness.silence (1);
    EXPECT_EQ (harness.effect.engine().samplesPerBar, example.samplesPerBar);
    EXPECT_EQ (harness.effect.engine().samplesPerBeat, example.samplesPerBeat);
    EXPECT_EQ (harness.effect.engine().samplesPerBarWhole, example.latency);
    EXPECT_EQ (harness.effect.getLatencySamples(), example.latency);

    harness.silence (static_cast<std::size_t> (example.sampleRate)); // passes several grid lines
    for (int tap = 0; tap < 7; ++tap)
        EXPECT_EQ (harness.effect.engine().tapDelays[tap], example.delays[static_cast<std::size_t> (tap)])
            << "tap " << tap;
    EXPECT_EQ (harness.effect.engine().tapDelays[7], 0);
    EXPECT_EQ (harness.effect.engine().tapDelays[8], 0);
}

INSTANTIATE_TEST_SUITE_P (
    WorkedExamples, TempoValues,
    testing::Values (
        WorkedExample{48000.0, 120.0, 24000.0, 6000.0, 24000, {0, 12000, 18000, 24000, 30000, 36000, 48000}},
        WorkedExample{
            44100.0, 128.0, 20671.875, 5167.96875, 20671, {0, 10335, 15503, 20671, 25838, 31006, 41342}}));

TEST (TapEngine, SilentUntilTheFirstGridLine)
{
    // "-1 bar" reads the newest frame, so the first sound marks the first retarget.
    EffectHarness harness;
    setNormalised (harness.effect.timeOffset, choiceValue (0));
    const auto output = harness.runMono (noise (8000, 1));

    // The first grid line lies 12.66 frames before the first sixteenth note (6000 frames at 120 bpm
    // in 4/4). The position moves only per block, so the retarget falls on the first frame of the
    // block starting at 6144, and the ramp takes its first step on the frame after it.
    EXPECT_EQ (firstAbove (output), 6145);
}

TEST (TapEngine, NowIsTheInputDelayedByOneQuarterNoteAtUnitGain)
{
    EffectHarness harness;
    const auto input = noise (60000, 1);
    const auto output = harness.runMono (input);
    for (std::size_t i = 0; i < 24000; ++i)
        ASSERT_EQ (output[i], 0.0f) << "frame " << i;
    for (std::size_t i = 24000; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - 24000]) << "frame " << i;
}

TEST (TapEngine, StaysSilentWithTheTransportStopped)
{
    EffectHarness harness;
    harness.head.playing = false;
    EXPECT_EQ (firstAbove (harness.runMono (noise (30000, 2))), -1);
}

TEST (TapEngine, NewChoiceCrossfadesAtTheNextGridLineWithEqualPower)
{
    EffectHarness harness;
    harness.silence (7000); // past the first grid line: "now" is selected and faded in

    setNormalised (harness.effect.timeOffset, choiceValue (6)); // "+1 bar"
    const auto& ramps = harness.effect.engine().tapRamps;

    // Nothing moves until the next grid line.
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    int frame = 0;
    while (ramps[6].target == 0.0f && frame < 6000)
    {
        buffer.clear();
        harness.effect.processBlock (buffer, midi);
        harness.advance (1);
        ++frame;
    }
    ASSERT_LT (frame, 6000);
    EXPECT_FLOAT_EQ (ramps[6].rate, 0.019742532f); // 1 / (0.0010553 s * 48000 Hz)
    EXPECT_FLOAT_EQ (ramps[3].rate, 0.019742532f);

    // Every frame after the retarget: the squared gains of the two taps add up to one.
    int framesToFinish = 0;
    while (ramps[6].current < 1.0f)
    {
        buffer.clear();
        harness.effect.processBlock (buffer, midi);
        harness.advance (1);
        ++framesToFinish;
        EXPECT_NEAR (ramps[3].current + ramps[6].current, 1.0f, 1.0e-5f);
    }
    EXPECT_EQ (framesToFinish, 51);
    EXPECT_EQ (ramps[3].current, 0.0f);
}

TEST (TapEngine, EachChoiceReadsItsTapDelay)
{
    const int delays[] = {0, 12000, 18000, 24000, 30000, 36000, 48000};
    for (int choice = 0; choice < 7; ++choice)
    {
        EffectHarness harness;
        setNormalised (harness.effect.timeOffset, choiceValue (choice));
        harness.silence (7000); // fade in the chosen tap

        std::vector<float> impulse (60000, 0.0f);
        impulse[0] = 1.0f;
        const auto output = harness.runMono (impulse);
        EXPECT_EQ (firstAbove (output, 0.5f), delays[choice]) << "choice " << choice;
    }
}

TEST (TapEngine, RecordingReportsNoLatencyButKeepsTheDelays)
{
    EffectHarness harness;
    harness.head.recording = true;
    harness.silence (7000);
    EXPECT_EQ (harness.effect.getLatencySamples(), 0);
    EXPECT_EQ (harness.effect.engine().tapDelays[3], 24000);

    harness.head.recording = false;
    harness.silence (1);
    EXPECT_EQ (harness.effect.getLatencySamples(), 24000);
}

TEST (TapEngine, DelaysBeyondTheRingWrapInsideIt)
{
    // At 192000 Hz and 80 bpm "+1 bar" is 288000 frames, which the ring holds modulo 262144.
    EffectHarness harness (192000.0, 80.0);
    setNormalised (harness.effect.timeOffset, choiceValue (6));
    harness.silence (40000);
    ASSERT_EQ (harness.effect.engine().tapDelays[6], 288000);

    std::vector<float> impulse (30000, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ (firstAbove (harness.runMono (impulse), 0.5f), 25856);
}

TEST (TapEngine, WithoutAPositionTheTapsKeepSoundingAndTheTempoStays)
{
    EffectHarness harness;
    harness.silence (7000);
    harness.head.absent = true;
    harness.head.bpm = 60.0;

    const auto input = noise (30000, 3);
    const auto output = harness.runMono (input);
    EXPECT_EQ (harness.effect.getLatencySamples(), 24000);
    EXPECT_EQ (harness.effect.engine().samplesPerBar, 24000.0);
    for (std::size_t i = 24000; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - 24000]);

    VelquorAudioProcessor noPlayHead;
    noPlayHead.setRateAndBufferSizeDetails (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    noPlayHead.processBlock (buffer, midi);
    EXPECT_EQ (noPlayHead.getLatencySamples(), 0);
}

TEST (TapEngine, ImplausibleSampleRatesKeepThePreviousRate)
{
    for (double rate : {0.0, 999.0, 10000000001.0, -48000.0})
    {
        EffectHarness harness (rate);
        harness.silence (1);
        EXPECT_EQ (harness.effect.currentSampleRate, 96000.0) << rate;
        EXPECT_EQ (harness.effect.getLatencySamples(), 48000) << rate; // a quarter note at 96000 Hz
    }
    EffectHarness plausible (1000.0);
    plausible.silence (1);
    EXPECT_EQ (plausible.effect.currentSampleRate, 1000.0);
}

TEST (TapEngine, HostileTransportsLeaveTheTempoValuesAndStayFinite)
{
    struct Case
    {
        double bpm;
        int numerator;
        double ppq;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{0.0, 4, 1.0},   {-120.0, 4, 1.0}, {nan, 4, 1.0},   {inf, 4, 1.0},
                          {120.0, 0, 1.0}, {120.0, -1, 1.0}, {120.0, 4, nan}, {120.0, 4, inf}};

    for (const auto& c : cases)
    {
        EffectHarness harness;
        const auto input = noise (20000, 4);
        harness.runMono (input);
        harness.head.bpm = c.bpm;
        harness.head.numerator = c.numerator;
        harness.head.ppq = c.ppq;
        harness.head.playing = false;
        const auto output = harness.runMono (input);
        for (float sample : output)
            ASSERT_TRUE (std::isfinite (sample));
        EXPECT_EQ (harness.effect.getLatencySamples(), 24000);
        EXPECT_EQ (harness.effect.engine().samplesPerBar, 24000.0);
        EXPECT_TRUE (std::isfinite (harness.effect.engine().lastGridFraction));
    }
}

TEST (TapEngine, TinyTemposSaturateInsteadOfOverflowing)
{
    EffectHarness harness (384000.0, 1.0e-6);
    setNormalised (harness.effect.timeOffset, choiceValue (6));
    harness.head.ppq = 0.9;
    harness.silence (10);
    harness.head.ppq = 0.1; // the grid fraction falls: retarget with enormous delays
    harness.silence (10);
    EXPECT_EQ (harness.effect.engine().samplesPerBarWhole, std::numeric_limits<int>::max());
    EXPECT_EQ (harness.effect.getLatencySamples(), std::numeric_limits<int>::max());
    for (int tap = 0; tap < 7; ++tap)
        EXPECT_GE (harness.effect.engine().tapDelays[tap], 0);
    for (float sample : harness.runMono (noise (2000, 5)))
        ASSERT_TRUE (std::isfinite (sample));
}

TEST (TapEngine, ActivationKeepsTheRingAndTheTaps)
{
    EffectHarness harness;
    const auto input = noise (30000, 6);
    harness.runMono (input);
    const auto writeIndex = harness.effect.engine().writeIndex;

    harness.effect.releaseResources();
    harness.effect.prepareToPlay (48000.0, 256);
    EXPECT_EQ (harness.effect.engine().writeIndex, writeIndex);
    EXPECT_FALSE (harness.effect.needsControlUpdate) << "activation requests no control update";

    // Playback goes on with the audio written before the deactivation.
    const auto output = harness.silence (1000);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[30000 - 24000 + i]);
}
} // namespace
