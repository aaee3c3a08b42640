#include "AudioParameterFloatVelquor.h"

#include "BoundedFormat.h"

#include <cmath>
#include <limits>

namespace juce
{
namespace
{
constexpr std::size_t unitBufferSize = AudioParameterFloatVelquor::maxUnitBytes + 1;
constexpr std::size_t textBufferSize = AudioParameterFloatVelquor::maxTextBytes + 1;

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
    return static_cast<int> (jlimit (-intLimit, intLimit, wholeNumber));
}

int choiceIndex (int numChoices, float x)
{
    if (numChoices <= 1)
        return 0;
    return saturatedInt (std::roundf (static_cast<float> (numChoices - 1) * x));
}

/** v = exp (ln min + (ln max - ln min) * x), all in single precision. */
float exponentialValue (float minValue, float maxValue, float x)
{
    const float lmin = std::log (minValue);
    const float lmax = std::log (maxValue);
    return std::exp (lmin + (lmax - lmin) * x);
}

/** Decimals by magnitude: two below 3, one below 30, none above. */
const char* magnitudeFormat (double v)
{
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
} // namespace

AudioParameterFloatAttributes
AudioParameterFloatVelquor::makeAttributes (const AudioParameterFloatVelquor* self)
{
    // The host may ask for a shorter text; it always gets the whole one, as the editor shows it.
    return AudioParameterFloatAttributes().withStringFromValueFunction (
        [self] (float value, int) { return String::fromUTF8 (self->valueToText (value).c_str()); });
}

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
    sendValueChangedMessageToListeners (defaultNormalised);
    defaultNormalisedValue = defaultNormalised;
}

void AudioParameterFloatVelquor::setUnit (std::string unitText)
{
    unit = String::fromUTF8 (unitText.c_str());
}

int AudioParameterFloatVelquor::getCurrentIndex() const
{
    return indexForValue (get());
}

int AudioParameterFloatVelquor::indexForValue (float normalisedValue) const
{
    if (displayMode != DisplayMode::choice)
        return 0;
    return choiceIndex (numChoices, normalisedValue);
}

std::string AudioParameterFloatVelquor::formatTimeSpan (double seconds)
{
    char text[textBufferSize];

    for (const auto& row : timeSpanUnits)
    {
        const double count = std::floor (seconds / row.seconds);
        if (count != 0.0)
        {
            if (!(count > 0.0))
                break; // negative or not a number
            const int whole = saturatedInt (count);
            velquor::formatBounded (text, sizeof (text), "%d%s", whole, whole == 1 ? row.single : row.plural);
            return text;
        }
    }

    // Below one microsecond, negative or not a number: nothing sensible to count.
    return "0 micros";
}

std::string AudioParameterFloatVelquor::linearText (float x, char* unitText) const
{
    char text[textBufferSize];

    if (minValue == 0.0f && maxValue == 1.0f)
    {
        velquor::formatBounded (text, sizeof (text), "%.01f %s", static_cast<double> (convertFrom0to1 (x)),
                                unitText);
        return text;
    }

    const float v = minValue + (maxValue - minValue) * x;
    const bool isSigned = minValue < 0.0f;
    const char* format = nullptr;

    if (displayMode == DisplayMode::linearWhole || maxValue > 29.0f)
        format = isSigned ? "%+.0f %s" : "%.0f %s";
    else if (maxValue > 2.9f)
        format = isSigned ? "%+.01f %s" : "%.01f %s";
    else
        format = isSigned ? "%+.02f %s" : "%.02f %s";

    velquor::formatBounded (text, sizeof (text), format, static_cast<double> (v), unitText);
    return text;
}

std::string AudioParameterFloatVelquor::valueToText (float x) const
{
    char unitText[unitBufferSize];
    velquor::formatBounded (unitText, sizeof (unitText), "%s", unit.toRawUTF8());

    char text[textBufferSize];
    const double x3 = static_cast<double> (x) * x * x;

    switch (displayMode)
    {
    case DisplayMode::percent:
    {
        const int percent = saturatedInt (std::round (static_cast<double> (x * 100.0f)));
        velquor::formatBounded (text, sizeof (text), "%d %s", percent, unitText);
        break;
    }

    case DisplayMode::cubic:
    {
        const double v = static_cast<double> (minValue) + static_cast<double> (maxValue - minValue) * x3;
        if (x > 0.0f)
            velquor::formatBounded (text, sizeof (text), "%+.1f %s", v, unitText);
        else
            velquor::formatBounded (text, sizeof (text), "OFF");
        break;
    }

    case DisplayMode::gainDb10:
    case DisplayMode::gainDb18:
    {
        // Full scale is +10 dB (3.162278) or +18.1 dB (8) of gain.
        const double fullScaleGain = displayMode == DisplayMode::gainDb10 ? 3.162278 : 8.0;
        if (x > 0.0f)
            velquor::formatBounded (text, sizeof (text), "%+.1f %s", 20.0 * std::log10 (fullScaleGain * x3),
                                    unitText);
        else
            velquor::formatBounded (text, sizeof (text), "OFF");
        break;
    }

    case DisplayMode::frequency:
    {
        const double v = exponentialValue (minValue, maxValue, x);
        if (v == 0.0)
            velquor::formatBounded (text, sizeof (text), "0 %s", unitText);
        else if (v < 0.3)
            return formatTimeSpan (1.0 / v); // slow enough to show as its period
        else if (v <= 1000.0)
            velquor::formatBounded (text, sizeof (text), magnitudeFormat (v), v, unitText);
        else if (v <= 19000.0)
            velquor::formatBounded (text, sizeof (text), "%.1f k%s", v * 0.001, unitText);
        else
            velquor::formatBounded (text, sizeof (text), "%.0f k%s", v * 0.001, unitText);
        break;
    }

    case DisplayMode::logarithmic:
    {
        const double v = exponentialValue (minValue, maxValue, x);
        if (v == 0.0)
            velquor::formatBounded (text, sizeof (text), "0 %s", unitText);
        else
            velquor::formatBounded (text, sizeof (text), magnitudeFormat (v), v, unitText);
        break;
    }

    case DisplayMode::signed15:
        velquor::formatBounded (text, sizeof (text), "%+.01f %s", static_cast<double> (x * 15.0f), unitText);
        break;

    case DisplayMode::octaves:
        velquor::formatBounded (text, sizeof (text), "%.01f %s", static_cast<double> (x * x) * 4.9 + 0.1,
                                unitText);
        break;

    case DisplayMode::choice:
    {
        const int index = choiceIndex (numChoices, x);
        if (choices.empty())
            return "Modes not set!";
        if (index < 0 || static_cast<std::size_t> (index) >= choices.size())
            return {};
        velquor::formatBounded (text, sizeof (text), "%s", choices[static_cast<std::size_t> (index)].c_str());
        break;
    }

    case DisplayMode::signedLinear:
    {
        const float span = maxValue - minValue;
        const float v = minValue + span * x;
        if (span >= 11.0f)
        {
            const int rounded = saturatedInt (std::roundf (v));
            if (rounded != 0)
                velquor::formatBounded (text, sizeof (text), "%+d %s", rounded, unitText);
            else
                velquor::formatBounded (text, sizeof (text), "  0 %s", unitText);
        }
        else if (std::fabs (v) >= 0.1f)
            velquor::formatBounded (text, sizeof (text), "%+.1f %s", static_cast<double> (v), unitText);
        else
            velquor::formatBounded (text, sizeof (text), "  0.0 %s", unitText);
        break;
    }

    case DisplayMode::ratio:
    {
        const double a = minValue == 0.0f ? 0.0 : 1.0 / static_cast<double> (minValue);
        const double b = maxValue == 0.0f ? 0.0 : 1.0 / static_cast<double> (maxValue);
        const double h = static_cast<double> (std::sqrt (x)) * (b - a) + a;
        const double v = h == 0.0 ? 0.0 : 1.0 / h;
        velquor::formatBounded (text, sizeof (text), v >= 10.0 ? "%.0f%s" : "%.1f%s", v, unitText);
        break;
    }

    case DisplayMode::timeSpan:
    {
        const double v = exponentialValue (minValue, maxValue, x);
        if (v > 0.0)
            return formatTimeSpan (v);
        velquor::formatBounded (text, sizeof (text), "0 %s", unitText);
        break;
    }

    default:
        return linearText (x, unitText);
    }

    return text;
}
} // namespace juce
