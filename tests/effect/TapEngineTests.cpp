#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace
{
constexpr float choiceValue (int index)
{
    return static_cast<float> (index) / 6.0f;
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

// At 48000 Hz, 120 bpm and 4/4 with the default crossfade (0.0010553 s) the grid lines come
// 12.66 frames before each sixteenth note (6000 frames): the first at 5987.34.
struct FirstGridLine
{
    std::size_t blockSize;
    long firstSound; // "-1 bar" reads the newest frame, so this is the frame after the retarget
};

std::ostream& operator<< (std::ostream& stream, const FirstGridLine& row)
{
    return stream << "blocks of " << row.blockSize;
}

class SilentUntilTheFirstGridLine : public testing::TestWithParam<FirstGridLine>
{
};

TEST_P (SilentUntilTheFirstGridLine, ThenTheSelectedTapFadesIn)
{
    EffectHarness harness;
    harness.blockSize = GetParam().blockSize;
    setNormalised (harness.effect.timeOffset, choiceValue (0));
    const auto output = harness.runMono (noise (8000, 1));
    EXPECT_EQ (firstAbove (output), GetParam().firstSound);
}

INSTANTIATE_TEST_SUITE_P (
    BlockSizes, SilentUntilTheFirstGridLine,
    testing::Values (
        // The position moves every frame: the retarget falls on frame 5988, ahead of the sixteenth.
        FirstGridLine{1, 5989},
        // The position moves only per block: the first block starting at or after 5987.34 is 6144.
        FirstGridLine{256, 6145}));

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

// With the transport stopped at position 10.45 (grid position 41.80, fraction 0.80) a retarget
// comes only when the grid fraction falls: when the grid position falls within its step or rises
// across a whole number.
struct StoppedTransportChange
{
    const char* what;
    double bpm;
    double ppq;
    float crossfade;
    bool retargets;
};

std::ostream& operator<< (std::ostream& stream, const StoppedTransportChange& change)
{
    return stream << change.what;
}

class StoppedTransport : public testing::TestWithParam<StoppedTransportChange>
{
};

TEST_P (StoppedTransport, RetargetsOnlyWhenTheGridFractionFalls)
{
    const auto& change = GetParam();
    EffectHarness harness;
    harness.head.playing = false;
    harness.head.ppq = 10.45;
    setNormalised (harness.effect.timeOffset, choiceValue (0)); // "-1 bar": sounds at once
    const auto input = noise (20000, 7);
    ASSERT_EQ (firstAbove (harness.runMono (input)), -1) << "no retarget while nothing changes";

    harness.head.bpm = change.bpm;
    harness.head.ppq = change.ppq;
    setNormalised (harness.effect.crossfade, change.crossfade);
    const auto output = harness.runMono (input);
    EXPECT_EQ (harness.effect.engine().tapRamps[0].target, change.retargets ? 1.0f : 0.0f) << change.what;
    EXPECT_EQ (firstAbove (output) >= 0, change.retargets) << change.what;
}

INSTANTIATE_TEST_SUITE_P (
    Changes, StoppedTransport,
    testing::Values (
        // The crossfade term (crossfade time in quarter notes) is 0.0021 at the default.
        StoppedTransportChange{"crossfade turned down", 120.0, 10.45, 0.0f, true},
        StoppedTransportChange{"crossfade turned up within the grid step", 120.0, 10.45, 0.5f, false},
        StoppedTransportChange{"crossfade turned up across a grid line", 120.0, 10.45, 1.0f, true},
        StoppedTransportChange{"tempo lowered", 100.0, 10.45, 0.31f, true},
        StoppedTransportChange{"tempo raised", 140.0, 10.45, 0.31f, false},
        StoppedTransportChange{"position moved back within the grid step", 120.0, 10.43, 0.31f, true},
        StoppedTransportChange{"position moved forward within the grid step", 120.0, 10.47, 0.31f, false},
        StoppedTransportChange{"position moved forward across a grid line", 120.0, 10.52, 0.31f, true},
        StoppedTransportChange{"position moved back across a grid line", 120.0, 10.225, 0.31f, false}));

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

TEST (TapEngine, TapsSoundOnlyWhileTheirRampIsAboveTheGate)
{
    // In 1/4 a grid step is a quarter note (24000 frames), longer than the longest crossfade
    // (0.20001 s, 9600.48 frames), so one crossfade runs undisturbed.
    EffectHarness harness (48000.0, 120.0, 1);
    harness.blockSize = 1;
    setNormalised (harness.effect.crossfade, 1.0f);
    setNormalised (harness.effect.timeOffset, choiceValue (0)); // "-1 bar": no delay

    // Left is 1 up to frame 30000, right from there on. During the switch at the grid line of
    // frame 38400 the old tap (no delay) reads the right channel's 1 and the new one ("now",
    // 24000 back) the left channel's 1, so each channel shows one tap's gain alone.
    constexpr std::size_t edge = 30000;
    constexpr std::size_t length = 50000;
    std::vector<float> left (length), right (length);
    for (std::size_t frame = 0; frame < length; ++frame)
    {
        left[frame] = frame < edge ? 1.0f : 0.0f;
        right[frame] = frame < edge ? 0.0f : 1.0f;
    }
    harness.run ({left.begin(), left.begin() + edge}, {right.begin(), right.begin() + edge});

    setNormalised (harness.effect.timeOffset, choiceValue (3));
    const auto& ramps = harness.effect.engine().tapRamps;
    long firstIncoming = -1;
    long lastOutgoing = -1;
    for (std::size_t frame = edge; frame < length; ++frame)
    {
        const auto [outLeft, outRight] = harness.run ({left[frame]}, {right[frame]});
        ASSERT_EQ (outLeft[0] != 0.0f, ramps[3].current > 0.001f) << "frame " << frame;
        ASSERT_EQ (outRight[0] != 0.0f, ramps[0].current > 0.001f) << "frame " << frame;
        if (outLeft[0] != 0.0f && firstIncoming < 0)
            firstIncoming = static_cast<long> (frame);
        if (outRight[0] != 0.0f)
            lastOutgoing = static_cast<long> (frame);
    }

    // The grid line lies at 24000 x (2 - 0.40002) = 38399.52, so the retarget is on frame 38400.
    // Steps of 1 / 9600.48: the incoming ramp passes 0.001 on its tenth (the ninth leaves it at
    // 0.00094); the outgoing one reaches 0.001 after 9590.9 steps in exact arithmetic, which its
    // single-precision steps may land on either side of.
    EXPECT_EQ (firstIncoming, 38400 + 10);
    EXPECT_NEAR (lastOutgoing, 38400 + 9590, 1);
}

TEST (TapEngine, ARampHeldAtTheGateIsSilentAndJustAboveItSounds)
{
    struct Case
    {
        float rampValue;
        bool sounds;
    };
    for (const auto& c : {Case{0.001f, false}, Case{std::nextafter (0.001f, 1.0f), true}})
    {
        EffectHarness harness;
        harness.head.absent = true; // no retarget moves the ramp set here
        auto state = currentEngineState (harness.effect);
        state.tapDelays[0] = 0;
        state.tapRamps[0] = TapRamp{0.0f, c.rampValue, 0.0f}; // heading for 0 at the rate 0
        harness.effect.setEngineState (state);

        for (float sample : harness.runMono (std::vector<float> (100, 1.0f)))
            ASSERT_EQ (sample, c.sounds ? std::sqrt (c.rampValue) : 0.0f) << c.rampValue;
    }
}

TEST (TapEngine, ATempoChangeMovesTheDelaysOfFadingTapsAtTheNextRetarget)
{
    EffectHarness harness;
    harness.silence (7000); // "now" faded in
    const auto engine = harness.effect.engine();
    ASSERT_EQ (engine.tapRamps[3].current, 1.0f);

    setNormalised (harness.effect.crossfade, 1.0f);             // 9600 frames: a fade outlasts a grid step
    setNormalised (harness.effect.timeOffset, choiceValue (6)); // "+1 bar"
    for (int frame = 0; engine.tapRamps[6].target == 0.0f; ++frame)
    {
        ASSERT_LT (frame, 6000) << "no grid line";
        harness.silence (1);
    }

    harness.head.bpm = 100.0; // a quarter note of 28800 frames, a beat of 7200
    const float fadingOutRate = engine.tapRamps[3].rate;
    for (int frame = 0; engine.tapRamps[3].rate == fadingOutRate; ++frame)
    {
        ASSERT_LT (frame, 7200) << "no grid line";
        harness.silence (1);
    }

    ASSERT_GT (engine.tapRamps[3].current, 0.001f) << "the old tap still sounds";
    const int delaysAt100Bpm[] = {0, 14400, 21600, 28800, 36000, 43200, 57600};
    for (int tap = 0; tap < 7; ++tap)
        EXPECT_EQ (engine.tapDelays[tap], delaysAt100Bpm[tap]) << "tap " << tap;
}

TEST (TapEngine, SetEngineStateTakesEffectOnTheNextFrame)
{
    // A tap set in motion sounds at once: the list of taps to visit is rebuilt.
    EffectHarness moving;
    moving.head.absent = true;
    auto state = currentEngineState (moving.effect);
    state.tapDelays[0] = 0;
    state.tapRamps[0] = TapRamp{1.0f, 0.0f, 0.5f};
    moving.effect.setEngineState (state);
    EXPECT_EQ (moving.runMono ({1.0f})[0], std::sqrt (0.5f));

    // A grid fraction above the transport's retargets on the next frame, though that frame's
    // transport is the same as the last one's: what was computed from it is dropped.
    EffectHarness stopped;
    stopped.head.playing = false;
    stopped.head.ppq = 10.45; // grid fraction 0.80
    stopped.silence (100);
    auto gridState = currentEngineState (stopped.effect);
    gridState.lastGridFraction = 0.9;
    stopped.effect.setEngineState (gridState);
    stopped.silence (1);
    EXPECT_EQ (stopped.effect.engine().tapRamps[3].target, 1.0f);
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
        EXPECT_EQ (harness.effect.engine().currentSampleRate, 96000.0) << rate;
        EXPECT_EQ (harness.effect.getLatencySamples(), 48000) << rate; // a quarter note at 96000 Hz
    }
    EffectHarness plausible (1000.0);
    plausible.silence (1);
    EXPECT_EQ (plausible.effect.engine().currentSampleRate, 1000.0);
}

TEST (TapEngine, HostileTransportsStayFiniteAndTheGridRecoversAfterThem)
{
    struct Case
    {
        double bpm;
        int numerator;
        double ppq;
        double samplesPerBar; // afterwards; 24000 is the value from before
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // No usable tempo, numerator or position: read as no position, the tempo values stay.
        {0.0, 4, 1.0, 24000.0},
        {-120.0, 4, 1.0, 24000.0},
        {nan, 4, 1.0, 24000.0},
        {inf, 4, 1.0, 24000.0},
        {120.0, 0, 1.0, 24000.0},
        {120.0, -1, 1.0, 24000.0},
        {120.0, 4, nan, 24000.0},
        {120.0, 4, inf, 24000.0},
        // A position so large that the grid position overflows: the tempo values and the latency
        // follow the transport, but the grid fraction stays what it was.
        {60.0, 4, 1.0e308, 48000.0},
        {60.0, 4, -1.0e308, 48000.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.bpm << " bpm, numerator " << c.numerator << ", position " << c.ppq);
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
        EXPECT_EQ (harness.effect.getLatencySamples(), static_cast<int> (c.samplesPerBar));
        EXPECT_EQ (harness.effect.engine().samplesPerBar, c.samplesPerBar);
        EXPECT_TRUE (std::isfinite (harness.effect.engine().lastGridFraction));

        // Back to a usable transport the grid goes on from its last finite fraction (0.34 after
        // the first 20000 frames): position 20 gives 0.002, below it, so "-1 bar" takes over on
        // the first frame and plays the input itself once its 51-frame fade is over.
        harness.head.bpm = 120.0;
        harness.head.numerator = 4;
        harness.head.ppq = 20.0;
        harness.head.playing = true;
        setNormalised (harness.effect.timeOffset, choiceValue (0));
        const auto after = harness.runMono (input);
        for (std::size_t frame = 52; frame < after.size(); ++frame)
            ASSERT_EQ (after[frame], input[frame]) << "frame " << frame;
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
