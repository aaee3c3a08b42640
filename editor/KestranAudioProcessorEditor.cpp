/*
 * Draws a fixed window (background, parameter names above their knobs, a black title band, the
 * version line and the title) and keeps the two knobs in step with the processor's parameters. The
 * knobs get their bounds before being attached, as ParameterSlider requires. Knob moves go through
 * sliderValueChanged to the parameters. A timer running every refreshIntervalMs copies the
 * parameters back into the knobs without notification and repaints. The destructor stops the timer
 * and clears the look-and-feel before customLookAndFeel, a member, is destroyed.
 */
#include "KestranAudioProcessorEditor.h"

#include "PluginIdentity.h"

#include <cstdio>

namespace
{
constexpr juce::uint32 backgroundColour = 0xff4c4043;
constexpr juce::uint32 parameterNameColour = 0xffffffff;
constexpr juce::uint32 titleBandColour = 0xff000000;
constexpr juce::uint32 versionColour = 0xff000000;
constexpr juce::uint32 titleColour = 0xffd0d0d0;

constexpr float versionFontHeight = 12.5f;
constexpr int titleBandPadding = 11; // below one text line
constexpr int textLeft = 7;          // the title and version lines run from here to the right edge
constexpr int titleTop = 6;
constexpr int versionTop = 27; // just below the band
constexpr int nameRise = 10;   // parameter names start this far above their knob
constexpr int nameHeight = 16;

// The two areas overlap where x runs from 168 to 180 and y from 110 to 190.
const juce::Rectangle<int> timeOffsetBounds{20, 70, 160, 160};
const juce::Rectangle<int> crossfadeBounds{168, 110, 80, 80};
} // namespace

KestranAudioProcessorEditor::KestranAudioProcessorEditor (VelquorAudioProcessor& owner)
    : AudioProcessorEditor (owner), audioProcessor (owner)
{
    setSize (editorWidth, editorHeight);

    timeOffsetSlider.setBounds (timeOffsetBounds);
    crossfadeSlider.setBounds (crossfadeBounds);

    timeOffsetSlider.attachToParameter (owner.timeOffset);
    crossfadeSlider.attachToParameter (owner.crossfade);

    // Listeners are added only after attaching, so value changes caused by setting each range
    // reach no listener and write nothing to the parameters.
    timeOffsetSlider.addListener (this);
    crossfadeSlider.addListener (this);

    // The crossfade knob goes on top where the two overlap.
    addAndMakeVisible (timeOffsetSlider);
    addAndMakeVisible (crossfadeSlider);

    setLookAndFeel (&customLookAndFeel);
    startTimer (refreshIntervalMs);
}

KestranAudioProcessorEditor::~KestranAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

juce::String KestranAudioProcessorEditor::versionLine()
{
    char buffer[64];
    // The buffer is 64 chars, and snprintf truncates rather than overruns if the build number is
    // unusually long.
    std::snprintf (buffer, sizeof (buffer), "beta version %d - ", velquor::identity::buildNumber);
    return juce::String (buffer) + velquor::identity::webAddress;
}

void KestranAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    g.setColour (juce::Colour (parameterNameColour));
    g.setFont (fontHeight);
    drawParameterName (g, timeOffsetSlider);
    drawParameterName (g, crossfadeSlider);

    const int lineHeight = static_cast<int> (fontHeight);

    g.setColour (juce::Colour (titleBandColour));
    // The band is 14 + 11 = 25 pixels tall, so the version line at y 27 starts two pixels beneath
    // it.
    g.fillRect (0, 0, getWidth(), lineHeight + titleBandPadding);

    g.setColour (juce::Colour (versionColour));
    g.setFont (versionFontHeight);
    g.drawFittedText (versionLine(), textLeft, versionTop, getWidth() - textLeft, lineHeight,
                      juce::Justification::centred, 1, 0.0f);

    g.setColour (juce::Colour (titleColour));
    g.setFont (fontHeight);
    g.drawFittedText (title, textLeft, titleTop, getWidth() - textLeft, lineHeight,
                      juce::Justification::centred, 1, 0.0f);
}

// The layout is fixed and the window cannot be resized.
void KestranAudioProcessorEditor::resized() {}

void KestranAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr)
        return;

    // The cast holds only because the two ParameterSliders are the sole sliders this editor
    // listens to.
    auto* parameter = static_cast<ParameterSlider*> (slider)->parameter;

    if (parameter == nullptr)
        return;

    parameter->setValueNotifyingHost (static_cast<float> (slider->getValue()));
    audioProcessor.needsControlUpdate = true;
}

void KestranAudioProcessorEditor::timerCallback()
{
    // dontSendNotification keeps these writes from re-entering sliderValueChanged and echoing the
    // value back to the host.
    timeOffsetSlider.setValue (static_cast<double> (audioProcessor.timeOffset->get()),
                               juce::dontSendNotification);
    crossfadeSlider.setValue (static_cast<double> (audioProcessor.crossfade->get()),
                              juce::dontSendNotification);
    repaint();
}

void KestranAudioProcessorEditor::drawParameterName (juce::Graphics& g, ParameterSlider& knob)
{
    if (knob.parameter == nullptr)
        return;

    // The name occupies a 16-pixel band starting 10 pixels above the knob's top edge, as wide as
    // the knob.
    g.drawFittedText (knob.parameter->name, knob.getX(), knob.getY() - nameRise, knob.getWidth(), nameHeight,
                      juce::Justification::centred, 1, 0.0f);
}

juce::AudioProcessorEditor* VelquorAudioProcessor::createEditor()
{
    return new KestranAudioProcessorEditor (*this);
}

bool VelquorAudioProcessor::hasEditor() const
{
    return true;
}
