#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace juce
{
/** How a parameter shows its value; held as a plain int in AudioParameterFloatVelquor::displayMode.
    Numbers outside 2 to 13 all show the linear value. */
struct DisplayMode
{
    enum : int
    {
        linear = 0,
        linearWhole = 1,
        percent = 2,
        cubic = 3,
        gainDb10 = 4,
        gainDb18 = 5,
        frequency = 6,
        logarithmic = 7,
        signed15 = 8,
        octaves = 9,
        choice = 10,
        signedLinear = 11,
        ratio = 12,
        timeSpan = 13
    };
};

/** A 0..1 float parameter that knows the real quantity behind its normalised value.

    To JUCE and the host it is an ordinary AudioParameterFloat; the extra fields select how
    valueToText() presents the value, and the same text reaches the host and the editor.
*/
class AudioParameterFloatVelquor : public AudioParameterFloat
{
  public:
    /** A general parameter. An empty unit text takes the display mode's default unit. */
    AudioParameterFloatVelquor (String parameterID, String parameterName, float minimum, float maximum,
                                float defaultNormalised, int mode, std::string unitText);

    /** A choice list; its default is the given index spread over 0..1. */
    AudioParameterFloatVelquor (String parameterID, String parameterName, float minimum, float maximum,
                                int defaultIndex, std::vector<std::string> choiceTexts, int choiceCount);

    ~AudioParameterFloatVelquor() override;

    void setUnit (std::string unitText);

    /** The selected choice of the current value; 0 unless this is a choice list of two or more. */
    int getCurrentIndex() const;

    /** The choice that a normalised value selects, by the same rule as getCurrentIndex(). */
    int indexForValue (float normalisedValue) const;

    int getNumChoices() const { return numChoices; }
    std::vector<std::string> getChoices() const { return choices; }
    float getDefaultNormalisedValue() const { return defaultNormalisedValue; }

    /** The display text of a normalised value, as the host and the editor show it. */
    std::string valueToText (float normalisedValue) const;

    /** A duration as a whole count of its largest fitting unit, such as "200 ms" or "2 minutes". */
    static std::string formatTimeSpan (double seconds);

    /** Longest unit text, in UTF-8 bytes, that the value text keeps. */
    static constexpr int maxUnitBytes = 19;

    /** Longest display text, in UTF-8 bytes. */
    static constexpr int maxTextBytes = 49;

    int displayMode = 0;
    float defaultNormalisedValue = 0.0f;
    int numChoices = 0;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    std::vector<std::string> choices;
    String unit;

  private:
    static AudioParameterFloatAttributes makeAttributes (const AudioParameterFloatVelquor* self);
    void applyDefault (float defaultNormalised);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterFloatVelquor)
};
} // namespace juce
