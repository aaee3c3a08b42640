// Parameters and bus layouts as JUCE's VST3 host presents them.

#include "VelquorTestHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace velquor::testhost;

// Upper bound passed to getName and getText; every text checked here is shorter than this, so none
// gets cut.
constexpr int maximumTextLength = 100;

class HostedParameterTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh instance from the one shared host, not yet prepared; any test that
    // processes audio calls prepare itself.
    void SetUp() override
    {
        plugin = PluginHost::shared().createPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_F (HostedParameterTest, ScanFindsOneEffectWithoutMidi)
{
    const auto& descriptions = PluginHost::shared().descriptions();
    // The scan must yield exactly one description, since createPlugin always instantiates the
    // first one.
    ASSERT_EQ (descriptions.size(), 1);
    const auto& description = *descriptions.getFirst();
    EXPECT_EQ (description.name, "Velquor Kestran");
    EXPECT_EQ (description.manufacturerName, "Velquor");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    auto& instance = plugin->instance();
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance.getMainBusNumOutputChannels(), 2);
}

TEST_F (HostedParameterTest, ParametersComeInOrderWithTheirDefaults)
{
    auto& instance = plugin->instance();
    ASSERT_EQ (instance.getParameters().size(), 3);

    auto& offset = plugin->parameter (offsetParameter);
    auto& crossfade = plugin->parameter (crossfadeParameter);
    auto& bypass = plugin->parameter (bypassParameter);

    EXPECT_EQ (offset.getName (maximumTextLength), "Time offset");
    EXPECT_EQ (crossfade.getName (maximumTextLength), "Crossfade");
    EXPECT_EQ (bypass.getName (maximumTextLength), "Bypass");
    // Compared by address: the bypass must be the very same object as the processor's bypass
    // parameter.
    EXPECT_EQ (instance.getBypassParameter(), &bypass);
    EXPECT_TRUE (bypass.isAutomatable());

    // Compared as floats, so 0.31f matches within FLOAT_EQ's few-ULP window.
    EXPECT_FLOAT_EQ (offset.getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (crossfade.getDefaultValue(), 0.31f);
    EXPECT_FLOAT_EQ (offset.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (crossfade.getValue(), 0.31f);
    EXPECT_FLOAT_EQ (bypass.getValue(), 0.0f);

    // The host shows the plug-in's own texts, units included, with no separate label.
    EXPECT_EQ (offset.getText (offset.getValue(), maximumTextLength), "now");
    EXPECT_EQ (crossfade.getText (crossfade.getValue(), maximumTextLength), "1 ms");
    EXPECT_EQ (offset.getLabel(), "");
    EXPECT_EQ (crossfade.getLabel(), "");
}

TEST_F (HostedParameterTest, OffsetTextFollowsTheNearestChoice)
{
    auto& offset = plugin->parameter (offsetParameter);
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "-1 bar"}, {0.08f, "-1 bar"},        {0.09f, "-2 beats"},       {2.0f / 6.0f, "-1 beat"},
        {0.5f, "now"},    {4.0f / 6.0f, "+1 beat"}, {5.0f / 6.0f, "+2 beats"}, {1.0f, "+1 bar"},
    };
    // The cases expect seven choices spaced 1/6 apart, from -1 bar to +1 bar, so the boundary
    // between the first two sits at 1/12 ≈ 0.083: 0.08 still reads -1 bar and 0.09 already reads
    // -2 beats.
    for (const auto& entry : cases)
        EXPECT_EQ (offset.getText (entry.value, maximumTextLength), entry.text) << "at " << entry.value;
}

TEST_F (HostedParameterTest, AcceptsOnlyEqualMonoOrStereoArrangements)
{
    using Set = juce::AudioChannelSet;
    // Left and right surround alone make two channels, yet this is not the plain stereo set, so a
    // check on channel count alone would let it through.
    auto stereoSurround = Set();
    stereoSurround.addChannel (Set::leftSurround);
    stereoSurround.addChannel (Set::rightSurround);

    const struct
    {
        const char* name;
        Set input;
        Set output;
        bool accepted;
    } cases[] = {
        {"mono to mono", Set::mono(), Set::mono(), true},
        {"stereo to stereo", Set::stereo(), Set::stereo(), true},
        {"mono to stereo", Set::mono(), Set::stereo(), false},
        {"stereo to mono", Set::stereo(), Set::mono(), false},
        {"surround pair", stereoSurround, stereoSurround, false},
        {"5.1", Set::create5point1(), Set::create5point1(), false},
    };

    // Each case builds a layout with one input and one output and asks whether it is supported,
    // without applying it.
    for (const auto& entry : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (entry.input);
        layout.outputBuses.add (entry.output);
        EXPECT_EQ (plugin->instance().checkBusesLayoutSupported (layout), entry.accepted) << entry.name;
    }
}

TEST_F (HostedParameterTest, HostMayDisableTheInputAndTheEffectThenHearsSilence)
{
    // VST3 lets a host switch any bus off, so the client accepts that even though the effect
    // refuses a layout without input; none of the host's audio may then reach the output.
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::disabled());
    layout.outputBuses.add (Set::stereo());
    // ASSERT, so that the processing below runs with the disabled input actually in place.
    ASSERT_TRUE (plugin->instance().setBusesLayout (layout));

    constexpr int blockSize = 500;
    constexpr int frames = 12000; // past the first grid line and its fade
    // prepare must come after the layout change and before process, which slices the input by this
    // block size: 12000 frames become 24 blocks of 500.
    plugin->prepare (48000.0, blockSize);
    plugin->setParameter (offsetParameter, 0.0f); // "-1 bar": no delay

    // The host's input is a constant 0.5 on both channels, so any leak would show as a nonzero
    // magnitude.
    juce::AudioBuffer<float> input (2, frames);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            input.setSample (channel, frame, 0.5f);
    const auto output = plugin->process (input);
    // The magnitude over every channel and frame must be exactly zero, not merely small.
    EXPECT_EQ (output.getMagnitude (0, frames), 0.0f);
}
} // namespace
