#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look: bevelled rotary knobs with tick marks, and flat dark text buttons.

    Constructing it makes "Microsoft Sans Serif" the default sans-serif typeface of JUCE's default
    look-and-feel, for every text of the module from then on; nothing undoes that.
*/
class VelquorLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    VelquorLookAndFeel();
    ~VelquorLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    /** The typeface that every text in JUCE's default sans-serif font is drawn in. */
    static constexpr const char* defaultSansSerifTypefaceName = "Microsoft Sans Serif";

    /** Height of the text-button font; labels use 0.8 of it. */
    float buttonFontHeight = 18.0f;

  private:
    /** Ticks around the knob, one per step of the slider's interval (or per tenth when the
        interval is too fine, too coarse or absent). The shadowed pass draws wide black ticks
        with a faint glow, the plain pass narrower translucent ones over them. */
    void drawTickMarks (juce::Graphics& g, juce::Slider& slider, float rotaryStartAngle, float rotaryEndAngle,
                        double radius, double lineUnit, double centreX, double centreY, double tickLength,
                        bool shadowed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelquorLookAndFeel)
};
