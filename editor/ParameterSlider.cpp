#include "ParameterSlider.h"

namespace
{
constexpr juce::uint32 valueTextColour = 0xff909090;

struct RangeAndInterval
{
    double maximum;
    double interval;
};

/** A choice list gets one position per choice; any other parameter is continuous unless it
    declares a number of steps. */
RangeAndInterval rangeFor (const juce::AudioParameterFloatVelquor& p)
{
    if (p.displayMode == juce::DisplayMode::choice)
    {
        const auto lastIndex = static_cast<double> (p.choices.size()) - 1.0;
        const auto lastChoice = static_cast<double> (p.numChoices - 1);

        // Fewer than two choices leaves nothing to turn between: keep the knob continuous
        // instead of dividing by zero.
        if (lastIndex < 1.0 || lastChoice < 1.0)
            return {1.0, 0.0};

        const auto maximum = lastIndex / lastChoice;
        return {maximum, maximum / lastIndex};
    }

    if (p.numChoices >= 2)
        return {1.0, 1.0 / static_cast<double> (p.numChoices - 1)};

    return {1.0, 0.0};
}
} // namespace

ParameterSlider::ParameterSlider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::attachToParameter (juce::AudioParameterFloatVelquor* parameterToShow)
{
    parameter = parameterToShow;

    textFromValueFunction = [this] (double value)
    { return juce::String::fromUTF8 (parameter->valueToText (static_cast<float> (value)).c_str()); };

    const auto range = rangeFor (*parameter);
    setRange (0.0, range.maximum, range.interval);

    setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);

    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (valueTextColour));

    // Drags stay absolute: without this, JUCE turns a drag with Alt (or Ctrl) held into a
    // velocity drag, and the fine Alt extent below would never apply.
    setVelocityModeParameters (1.0, 1, 0.0, false);

    onDragStart = [this]
    {
        const bool fine = juce::ModifierKeys::currentModifiers.isAltDown();
        setMouseDragSensitivity (fine ? fineDragExtent : dragExtent);
    };

    setDoubleClickReturnValue (true, static_cast<double> (parameter->defaultNormalisedValue),
                               juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
}
