/*
 * Checks the processor's fixed answers and its starting state: name, MIDI flags, programs, buses,
 * the two parameters with their defaults, the engine's initial taps, ramps and rings, which bus
 * layouts it accepts, and that two instances stay apart. Most tests build a bare processor and
 * only query it. The last one drives two EffectHarness instances, feeding each one block at a time
 * in turn, and compares every output frame with its own input.
 */
#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using juce::AudioChannelSet;

TEST (EffectProcessor, IdentityAndFixedAnswers)
{
    VelquorAudioProcessor effect;
    EXPECT_EQ (effect.getName(), "Velquor Kestran");
    EXPECT_EQ (effect.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (effect.acceptsMidi());
    EXPECT_FALSE (effect.producesMidi());
    EXPECT_FALSE (effect.isMidiEffect());
    EXPECT_EQ (effect.getNumPrograms(), 1);
    // The indices 5 and -1 lie outside the single program, yet each call still leaves program 0
    // current and gives an empty name.
    for (int index : {0, 5, -1})
    {
        effect.setCurrentProgram (index);
        EXPECT_EQ (effect.getCurrentProgram(), 0);
        EXPECT_EQ (effect.getProgramName (index), "");
    }
    EXPECT_EQ (effect.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (effect.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (effect.getMainBusNumInputChannels(), 2);
}

TEST (EffectProcessor, ParametersInOrderWithTheirDefaults)
{
    VelquorAudioProcessor effect;
    const auto& parameters = effect.getParameters();
    ASSERT_EQ (parameters.size(), 2);
    EXPECT_EQ (parameters[0], effect.timeOffset);
    EXPECT_EQ (parameters[1], effect.crossfade);
    EXPECT_EQ (effect.timeOffset->paramID, "offset");
    EXPECT_EQ (effect.timeOffset->name, "Time offset");
    EXPECT_EQ (effect.crossfade->paramID, "xfade");
    EXPECT_EQ (effect.crossfade->name, "Crossfade");
    EXPECT_EQ (effect.timeOffset->get(), 0.5f);
    // Seven choices spread over 0..1 give steps of 1/6, so the default 0.5 lands on index 3 (0.5 ×
    // 6), whose text is "now".
    EXPECT_EQ (effect.timeOffset->getCurrentIndex(), 3);
    EXPECT_EQ (effect.crossfade->get(), 0.31f);
    EXPECT_EQ (effect.crossfade->unit, "s");
    EXPECT_EQ (effect.crossfade->displayMode, juce::DisplayMode::timeSpan);
    EXPECT_EQ (effect.offsetChoices.size(), 7u);
    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "now");
    EXPECT_EQ (parameters[1]->getCurrentValueAsText(), "1 ms");
}

TEST (EffectProcessor, StartingState)
{
    VelquorAudioProcessor effect;
    const auto engine = effect.engine();
    EXPECT_EQ (engine.tapDelays[0], -1);
    for (int tap = 1; tap < VelquorAudioProcessor::numTaps; ++tap)
        EXPECT_EQ (engine.tapDelays[tap], 0);
    for (const auto& ramp : engine.tapRamps)
    {
        EXPECT_EQ (ramp.current, 0.0f);
        EXPECT_EQ (ramp.target, 0.0f);
        EXPECT_EQ (ramp.rate, 0.0001f);
    }
    // Checks every 997th index of both rings and asserts that the left and right values there sum
    // to zero.
    for (int i = 0; i < VelquorAudioProcessor::ringSize; i += 997)
        ASSERT_EQ (engine.ringLeft[static_cast<std::size_t> (i)] +
                       engine.ringRight[static_cast<std::size_t> (i)],
                   0.0f);
    // A freshly built processor is already flagged to update its controls before its first block.
    EXPECT_TRUE (effect.needsControlUpdate);
}

TEST (EffectProcessor, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    struct Case
    {
        AudioChannelSet input;
        AudioChannelSet output;
        bool accepted;
    };
    // Only matching mono-to-mono or stereo-to-stereo pairs are accepted; mismatched widths, a
    // disabled side and 5.1 are refused.
    const Case cases[] = {
        {AudioChannelSet::mono(), AudioChannelSet::mono(), true},
        {AudioChannelSet::stereo(), AudioChannelSet::stereo(), true},
        {AudioChannelSet::mono(), AudioChannelSet::stereo(), false},
        {AudioChannelSet::stereo(), AudioChannelSet::mono(), false},
        {AudioChannelSet::disabled(), AudioChannelSet::stereo(), false},
        {AudioChannelSet::stereo(), AudioChannelSet::disabled(), false},
        {AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false},
    };

    VelquorAudioProcessor effect;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // The streamed layout descriptions let a failing case name itself.
        EXPECT_EQ (effect.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    // Two channels of other types are not stereo.
    juce::AudioChannelSet sides;
    sides.addChannel (AudioChannelSet::leftSurround);
    sides.addChannel (AudioChannelSet::rightSurround);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (sides);
    layout.outputBuses.add (sides);
    EXPECT_FALSE (effect.checkBusesLayoutSupported (layout));

    // An input bus with no output bus is refused.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (AudioChannelSet::stereo());
    EXPECT_FALSE (effect.checkBusesLayoutSupported (noOutput));
}

TEST (EffectProcessor, TwoInstancesShareNothing)
{
    // Each instance gets noise of its own, block by block in turn as a host runs two tracks; each
    // must play back its own input a quarter note late, untouched by the other's.
    EffectHarness first;
    EffectHarness second;
    constexpr std::size_t length = 40000;
    // At the harness defaults of 48000 Hz and 120 bpm a beat lasts 0.5 s, which is 24000 frames.
    constexpr std::size_t quarterNote = 24000;
    const auto firstInput = noise (length, 11);
    const auto secondInput = noise (length, 12);
    std::vector<float> firstOutput, secondOutput;
    // Each pass cuts the same frame range from both inputs and runs one block through each
    // harness, so the two instances' processBlock calls alternate the way a host's do.
    for (std::size_t start = 0; start < length; start += first.blockSize)
    {
        const auto end = static_cast<std::ptrdiff_t> (std::min (length, start + first.blockSize));
        const auto from = static_cast<std::ptrdiff_t> (start);
        const auto firstBlock = first.runMono ({firstInput.begin() + from, firstInput.begin() + end});
        const auto secondBlock = second.runMono ({secondInput.begin() + from, secondInput.begin() + end});
        firstOutput.insert (firstOutput.end(), firstBlock.begin(), firstBlock.end());
        secondOutput.insert (secondOutput.end(), secondBlock.begin(), secondBlock.end());
    }
    // Frames before quarterNote go unchecked. From there on, each output frame must equal its own
    // input exactly one quarter note earlier, which would fail if either instance read the other's
    // audio.
    for (std::size_t frame = quarterNote; frame < length; ++frame)
    {
        ASSERT_EQ (firstOutput[frame], firstInput[frame - quarterNote]) << "first, frame " << frame;
        ASSERT_EQ (secondOutput[frame], secondInput[frame - quarterNote]) << "second, frame " << frame;
    }

    // The two rings must hold different contents. Moving the first instance's offset to its last
    // choice must leave the second at its default of 0.5.
    EXPECT_NE (first.effect.engine().ringLeft, second.effect.engine().ringLeft);
    setNormalised (first.effect.timeOffset, 1.0f);
    EXPECT_EQ (second.effect.timeOffset->get(), 0.5f);
}
} // namespace
