/*
 * Gives a float parameter, stored normalised in 0..1, a text form chosen by its display mode; the
 * stored minimum and maximum shape only that text and the choice index. Both constructors set
 * mode, range and unit, then run applyDefault, which pushes the default through JUCE and records
 * it. valueToText cuts the unit to its buffer and hands it to the rule that displayRuleFor picks.
 * Each rule formats into a fixed buffer through displayText. makeAttributes routes JUCE's
 * string-from-value callback to valueToText, and formatTimeSpan serves both the timeSpan rule and
 * slow frequencies.
 */
#include "AudioParameterFloatVelquor.h"

#include "BoundedFormat.h"

#include <cmath>
#include <limits>

namespace juce
{
namespace
{
// One byte above each byte limit, leaving room for the terminating null.
constexpr std::size_t unitBufferSize = AudioParameterFloatVelquor::maxUnitBytes + 1;
constexpr std::size_t textBufferSize = AudioParameterFloatVelquor::maxTextBytes + 1;

// Only consulted when the constructor got an empty unit; nullptr means setUnit is not called at
// all, while "" sets an empty unit explicitly.
const char* defaultUnitFor (int mode)
{
    switch (mode)
    {
    case DisplayMode::percent:
        return "%";
    case DisplayMode::gainDb10:
    case DisplayMode::gainDb18:
        return "dB";
    case DisplayMode::frequency:
        return "Hz";
    case DisplayMode::octaves:
        return "oct";
    case DisplayMode::ratio:
        return ":1";
    case DisplayMode::linearWhole:
    case DisplayMode::cubic:
    case DisplayMode::logarithmic:
    case DisplayMode::signed15:
    case DisplayMode::signedLinear:
    case DisplayMode::timeSpan:
        return "";
    default:
        return nullptr; // choice lists and unknown modes get no unit
    }
}

/** A whole number that is already rounded, saturated to int; not-a-number gives 0. */
int saturatedInt (double wholeNumber)
{
    if (std::isnan (wholeNumber))
        return 0;
    constexpr double intLimit = std::numeric_limits<int>::max();
    // The lower bound is -INT_MAX, not INT_MIN: 3e9 gives 2147483647 and -3e9 gives -2147483647.
    return static_cast<int> (jlimit (-intLimit, intLimit, wholeNumber));
}

int choiceIndex (int numChoices, float x)
{
    if (numChoices <= 1)
        return 0;
    // Rounds to the nearest step: with 7 choices, x = 0.5 gives 3 and x = 0.58 gives roundf (3.48)
    // = 3; x outside 0..1 is not clamped, so callers check the index.
    return saturatedInt (std::roundf (static_cast<float> (numChoices - 1) * x));
}

/** v = exp (ln min + (ln max - ln min) * x), all in single precision. */
float exponentialValue (float minValue, float maxValue, float x)
{
    // With minimum 0.00010001, maximum 0.20001 and x = 0.31: -9.21024 + 7.60085 * 0.31 = -6.854,
    // whose exp is about 0.00106.
    const float lmin = std::log (minValue);
    const float lmax = std::log (maxValue);
    return std::exp (lmin + (lmax - lmin) * x);
}

/** Decimals by magnitude: two below 3, one below 30, none above. */
const char* magnitudeFormat (double v)
{
    // For example 2.5 shows as "2.50", 12.34 as "12.3" and 150 as "150".
    if (v < 3.0)
        return "%.2f %s";
    if (v < 30.0)
        return "%.1f %s";
    return "%.0f %s";
}

struct TimeSpanUnit
{
    double seconds;
    const char* single;
    const char* plural;
};

// Largest unit first: formatTimeSpan takes the first row whose floored count is not zero, so 90 s
// gives "1 minute" and 0.00106 s gives "1 ms".
constexpr TimeSpanUnit timeSpanUnits[] = {
    {31536000.0, " year", " years"},  // 365 days
    {2592000.0, " month", " months"}, // 30 days
    {86400.0, " day", " days"},
    {3600.0, " hour", " hours"},
    {60.0, " minute", " minutes"},
    {1.0, " sec", " sec"},
    {0.001, " ms", " ms"},
    {0.000001, " micros", " micros"},
};

/** One display rule's text, cut to the display buffer. */
template <typename... Values> std::string displayText (const char* format, Values... values)
{
    char text[textBufferSize];
    velquor::formatBounded (text, sizeof (text), format, values...);
    return text;
}

using Parameter = AudioParameterFloatVelquor;

// Each rule turns the normalised value x into the text of one display mode; unit is the
// parameter's unit text, already cut to its buffer.

std::string percentText (const Parameter&, float x, const char* unit)
{
    // The product is taken in float and rounded in double: x = 0.456 gives 45.6, then 46.
    return displayText ("%d %s", saturatedInt (std::round (static_cast<double> (x * 100.0f))), unit);
}

std::string cubicText (const Parameter& parameter, float x, const char* unit)
{
    // Written as a negated comparison so that zero, negatives and not-a-number all show "OFF".
    if (!(x > 0.0f))
        return "OFF";
    const double x3 = static_cast<double> (x) * x * x;
    const double span = static_cast<double> (parameter.maxValue - parameter.minValue);
    // minValue plus the span times x cubed: with -60 to 0 and x = 0.5, -60 + 60 * 0.125 = -52.5.
    return displayText ("%+.1f %s", static_cast<double> (parameter.minValue) + span * x3, unit);
}

/** A gain that rises with x cubed up to the given full-scale gain, in decibels. */
std::string decibelText (double fullScaleGain, float x, const char* unit)
{
    if (!(x > 0.0f))
        return "OFF";
    const double x3 = static_cast<double> (x) * x * x;
    // With full-scale gain 3.162278, x = 1 gives +10.0 and x = 0.5 gives 10 + 20 log10 (0.125) =
    // -8.1.
    return displayText ("%+.1f %s", 20.0 * std::log10 (fullScaleGain * x3), unit);
}

std::string gainDb10Text (const Parameter&, float x, const char* unit)
{
    return decibelText (3.162278, x, unit); // +10 dB
}

std::string gainDb18Text (const Parameter&, float x, const char* unit)
{
    return decibelText (8.0, x, unit); // +18.1 dB
}

std::string frequencyText (const Parameter& parameter, float x, const char* unit)
{
    const double v = exponentialValue (parameter.minValue, parameter.maxValue, x);
    // exp can underflow to exactly 0, which would otherwise reach the period branch as a division
    // by zero.
    if (v == 0.0)
        return displayText ("0 %s", unit);
    if (v < 0.3)
        return Parameter::formatTimeSpan (1.0 / v); // slow enough to show as its period
    // For example 440 gives "440 Hz", 2500 gives "2.5 kHz" and 20000 gives "20 kHz".
    if (v <= 1000.0)
        return displayText (magnitudeFormat (v), v, unit);
    if (v <= 19000.0)
        return displayText ("%.1f k%s", v * 0.001, unit);
    return displayText ("%.0f k%s", v * 0.001, unit);
}

std::string logarithmicText (const Parameter& parameter, float x, const char* unit)
{
    const double v = exponentialValue (parameter.minValue, parameter.maxValue, x);
    if (v == 0.0)
        return displayText ("0 %s", unit);
    return displayText (magnitudeFormat (v), v, unit);
}

std::string signed15Text (const Parameter&, float x, const char* unit)
{
    return displayText ("%+.01f %s", static_cast<double> (x * 15.0f), unit);
}

std::string octavesText (const Parameter&, float x, const char* unit)
{
    // x squared spread over 0.1 to 5.0: x = 0 shows 0.1 and x = 1 shows 5.0.
    return displayText ("%.01f %s", static_cast<double> (x * x) * 4.9 + 0.1, unit);
}

std::string choiceText (const Parameter& parameter, float x, const char*)
{
    const int index = choiceIndex (parameter.numChoices, x);
    // The index is computed before this check but only used after it; numChoices larger than the
    // list gives empty text for the indices past its end.
    if (parameter.choices.empty())
        return "Modes not set!";
    if (index < 0 || static_cast<std::size_t> (index) >= parameter.choices.size())
        return {};
    return displayText ("%s", parameter.choices[static_cast<std::size_t> (index)].c_str());
}

std::string signedLinearText (const Parameter& parameter, float x, const char* unit)
{
    const float span = parameter.maxValue - parameter.minValue;
    const float v = parameter.minValue + span * x;
    // Wide spans show signed whole numbers, zero padded without a sign: with -12 to 12, x = 0.5
    // gives "  0" and x = 0.75 gives "+6".
    if (span >= 11.0f)
    {
        const int rounded = saturatedInt (std::roundf (v));
        return rounded != 0 ? displayText ("%+d %s", rounded, unit) : displayText ("  0 %s", unit);
    }
    // Narrow spans show one decimal, and anything within 0.1 of zero shows as a padded "  0.0".
    if (std::fabs (v) >= 0.1f)
        return displayText ("%+.1f %s", static_cast<double> (v), unit);
    return displayText ("  0.0 %s", unit);
}

std::string ratioText (const Parameter& parameter, float x, const char* unit)
{
    // The reciprocal of the shown value moves linearly with the square root of x.
    const double a = parameter.minValue == 0.0f ? 0.0 : 1.0 / static_cast<double> (parameter.minValue);
    const double b = parameter.maxValue == 0.0f ? 0.0 : 1.0 / static_cast<double> (parameter.maxValue);
    // With minimum 1 and maximum 20: a = 1, b = 0.05, x = 0.25 gives h = 1 - 0.5 * 0.95 = 0.525,
    // shown as "1.9:1"; a zero bound counts as reciprocal 0.
    const double h = static_cast<double> (std::sqrt (x)) * (b - a) + a;
    const double v = h == 0.0 ? 0.0 : 1.0 / h;
    return displayText (v >= 10.0 ? "%.0f%s" : "%.1f%s", v, unit);
}

std::string timeSpanText (const Parameter& parameter, float x, const char* unit)
{
    const double v = exponentialValue (parameter.minValue, parameter.maxValue, x);
    // Zero, negative and not-a-number values fall through to "0" followed by the unit.
    if (v > 0.0)
        return Parameter::formatTimeSpan (v);
    return displayText ("0 %s", unit);
}

/** Modes 0 and 1 and every number outside 2 to 13: decimals chosen by the stored range. */
std::string linearText (const Parameter& parameter, float x, const char* unit)
{
    // For the 0..1 range the value goes through convertFrom0to1 and always gets one decimal.
    if (parameter.minValue == 0.0f && parameter.maxValue == 1.0f)
        return displayText ("%.01f %s", static_cast<double> (parameter.convertFrom0to1 (x)), unit);

    const float v = parameter.minValue + (parameter.maxValue - parameter.minValue) * x;
    const bool isSigned = parameter.minValue < 0.0f;
    const char* format = nullptr;
    // Decimals follow maxValue: none above 29 or in linearWhole mode, one above 2.9, two
    // otherwise; a negative minimum adds a sign.
    if (parameter.displayMode == DisplayMode::linearWhole || parameter.maxValue > 29.0f)
        format = isSigned ? "%+.0f %s" : "%.0f %s";
    else if (parameter.maxValue > 2.9f)
        format = isSigned ? "%+.01f %s" : "%.01f %s";
    else
        format = isSigned ? "%+.02f %s" : "%.02f %s";
    return displayText (format, static_cast<double> (v), unit);
}

using DisplayRule = std::string (*) (const Parameter&, float x, const char* unit);

DisplayRule displayRuleFor (int mode)
{
    switch (mode)
    {
    case DisplayMode::percent:
        return percentText;
    case DisplayMode::cubic:
        return cubicText;
    case DisplayMode::gainDb10:
        return gainDb10Text;
    case DisplayMode::gainDb18:
        return gainDb18Text;
    case DisplayMode::frequency:
        return frequencyText;
    case DisplayMode::logarithmic:
        return logarithmicText;
    case DisplayMode::signed15:
        return signed15Text;
    case DisplayMode::octaves:
        return octavesText;
    case DisplayMode::choice:
        return choiceText;
    case DisplayMode::signedLinear:
        return signedLinearText;
    case DisplayMode::ratio:
        return ratioText;
    case DisplayMode::timeSpan:
        return timeSpanText;
    default:
        // linearWhole, the explicit linear modes and any unknown number all land here.
        return linearText;
    }
}
} // namespace

// Captures the parameter's pointer, so the text reflects mode, range, unit and choices as they are
// when the host asks.
AudioParameterFloatAttributes
AudioParameterFloatVelquor::makeAttributes (const AudioParameterFloatVelquor* self)
{
    // The host may ask for a shorter text; it always gets the whole one, as the editor shows it.
    return AudioParameterFloatAttributes().withStringFromValueFunction (
        [self] (float value, int) { return String::fromUTF8 (self->valueToText (value).c_str()); });
}

// The JUCE base always works in 0..1; minimum and maximum are kept only for the display rules.
AudioParameterFloatVelquor::AudioParameterFloatVelquor (String parameterID, String parameterName,
                                                        float minimum, float maximum, float defaultNormalised,
                                                        int mode, std::string unitText)
    : AudioParameterFloat (ParameterID{parameterID, 0}, parameterName, NormalisableRange<float> (0.0f, 1.0f),
                           defaultNormalised, makeAttributes (this))
{
    displayMode = mode;
    minValue = minimum;
    maxValue = maximum;

    if (!unitText.empty())
        setUnit (std::move (unitText));
    else if (const auto* defaultUnit = defaultUnitFor (mode))
        setUnit (defaultUnit);

    // Runs after mode and range are set, so listeners reached through it see a configured
    // parameter.
    applyDefault (defaultNormalised);
}

AudioParameterFloatVelquor::AudioParameterFloatVelquor (String parameterID, String parameterName,
                                                        float minimum, float maximum, int defaultIndex,
                                                        std::vector<std::string> choiceTexts, int choiceCount)
    : AudioParameterFloat (
          ParameterID{parameterID, 0}, parameterName, NormalisableRange<float> (0.0f, 1.0f),
          choiceCount > 1 ? static_cast<float> (defaultIndex) / static_cast<float> (choiceCount - 1) : 0.0f,
          makeAttributes (this))
{
    // Same value as passed to the base: with 7 choices and index 3 it is 3 / 6 = 0.5; one choice
    // or fewer gives 0.
    const float defaultNormalised =
        choiceCount > 1 ? static_cast<float> (defaultIndex) / static_cast<float> (choiceCount - 1) : 0.0f;

    displayMode = DisplayMode::choice;
    minValue = minimum;
    maxValue = maximum;
    numChoices = choiceCount;
    choices = std::move (choiceTexts);

    applyDefault (defaultNormalised);
}

AudioParameterFloatVelquor::~AudioParameterFloatVelquor() = default;

void AudioParameterFloatVelquor::applyDefault (float defaultNormalised)
{
    // JUCE limits the value to its range; the configured default is kept as given.
    static_cast<AudioProcessorParameter*> (this)->setValue (defaultNormalised);
    // Listeners hear the default as given, after JUCE has limited the stored value.
    sendValueChangedMessageToListeners (defaultNormalised);
    defaultNormalisedValue = defaultNormalised;
}

void AudioParameterFloatVelquor::setUnit (std::string unitText)
{
    unit = String::fromUTF8 (unitText.c_str());
}

int AudioParameterFloatVelquor::getCurrentIndex() const
{
    // The base range is 0..1, so get() is already the normalised value the index is computed from.
    return indexForValue (get());
}

int AudioParameterFloatVelquor::indexForValue (float normalisedValue) const
{
    // Non-choice modes report index 0 for any value.
    if (displayMode != DisplayMode::choice)
        return 0;
    return choiceIndex (numChoices, normalisedValue);
}

std::string AudioParameterFloatVelquor::formatTimeSpan (double seconds)
{
    for (const auto& row : timeSpanUnits)
    {
        // Example: 7200 s gives floor 0 for years, months and days, then 2 for hours, so "2
        // hours".
        const double count = std::floor (seconds / row.seconds);
        if (count != 0.0)
        {
            // A not-a-number count also reaches here, since it differs from 0 but is not above it.
            if (!(count > 0.0))
                break; // negative or not a number
            const int whole = saturatedInt (count);
            return displayText ("%d%s", whole, whole == 1 ? row.single : row.plural);
        }
    }

    // Below one microsecond, negative or not a number: nothing sensible to count.
    return "0 micros";
}

std::string AudioParameterFloatVelquor::valueToText (float x) const
{
    char unitText[unitBufferSize];
    // The unit is cut to maxUnitBytes here, so every rule receives text that fits its buffer.
    velquor::formatBounded (unitText, sizeof (unitText), "%s", unit.toRawUTF8());
    return displayRuleFor (displayMode) (*this, x, unitText);
}
} // namespace juce
