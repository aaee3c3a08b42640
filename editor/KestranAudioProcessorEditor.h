#pragma once

#include "ParameterSlider.h"
#include "VelquorLookAndFeel.h"
#include "effect/VelquorAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in window: a title band, a version line and one knob per parameter.

    Knob moves go to the parameters with host notification. Nothing is pushed the other way:
    a timer copies the parameter values into the knobs and repaints, so automation shows at
    the next tick.
*/
class KestranAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Slider::Listener,
                                    private juce::Timer
{
  public:
    explicit KestranAudioProcessorEditor (VelquorAudioProcessor& owner);
    ~KestranAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int editorWidth = 270;
    static constexpr int editorHeight = 255;

    /** How often the knobs are brought in line with the parameters. */
    static constexpr int refreshIntervalMs = 33;

    static constexpr const char* title = "Velquor's Kestran & Deru Dadivud";

    /** The line under the title band: the build number and the maker's web address. */
    static juce::String versionLine();

    ParameterSlider timeOffsetSlider;
    ParameterSlider crossfadeSlider;

  private:
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback() override;

    /** The knob's parameter name, centred on a band that starts just above the knob. */
    void drawParameterName (juce::Graphics& g, ParameterSlider& knob);

    VelquorAudioProcessor& audioProcessor;
    VelquorLookAndFeel customLookAndFeel;
    const float fontHeight = 14.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestranAudioProcessorEditor)
};
