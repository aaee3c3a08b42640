/*
 * Checks the float parameter class from two sides: its own fields and helpers, and through
 * hostView, the base-class interface a host calls. It covers the unit chosen for each display mode
 * when none is given, the fixed 0..1 normalisable range, the defaults and index rounding of the
 * choice-list constructor including degenerate choice counts, and the text handed to hosts and
 * editors.
 */
#include "framework/AudioParameterFloatVelquor.h"

#include <gtest/gtest.h>

#include <memory>

using juce::AudioParameterFloatVelquor;

namespace
{
/** The parameter as JUCE's host side sees it. */
const juce::AudioProcessorParameter& hostView (const AudioParameterFloatVelquor& parameter)
{
    // Returning through the base reference makes the calls below resolve as they would for a host
    // holding only the base type.
    return parameter;
}

// Seven labels, so choice index k maps to the normalised value k / 6.
const std::vector<std::string> sevenChoices{"-1 bar",  "-2 beats", "-1 beat", "now",
                                            "+1 beat", "+2 beats", "+1 bar"};

TEST (ParameterClass, DefaultUnitFollowsTheDisplayMode)
{
    // Modes without a listed unit, and the out-of-range modes -1 and 14, give an empty unit.
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {1, ""},    {2, "%"}, {3, ""},  {4, "dB"},  {5, "dB"}, {6, "Hz"}, {7, ""},
        {8, ""}, {9, "oct"}, {10, ""}, {11, ""}, {12, ":1"}, {13, ""},  {14, ""},  {-1, ""},
    };
    for (const auto& [mode, unit] : cases)
    {
        // Arguments are ID, name, range bounds, default, display mode and unit; the unit is empty
        // so the mode picks one.
        AudioParameterFloatVelquor parameter ("p", "P", 0.0f, 1.0f, 0.0f, mode, "");
        EXPECT_EQ (parameter.unit, unit) << "mode " << mode;
    }
}

TEST (ParameterClass, GivenUnitIsKeptInEveryMode)
{
    for (int mode = -1; mode <= 14; ++mode)
    {
        AudioParameterFloatVelquor parameter ("p", "P", 0.0f, 1.0f, 0.0f, mode, "s");
        EXPECT_EQ (parameter.unit, "s") << "mode " << mode;
    }
}

TEST (ParameterClass, GeneralParameterFields)
{
    // The bounds given here do not become the normalisable range, which stays 0..1 with interval
    // 0, and the 0.31 default is kept as the normalised value itself; the unit is not returned by
    // getLabel.
    AudioParameterFloatVelquor xfade ("xfade", "Crossfade", 0.00010001f, 0.20001f, 0.31f, 13, "s");
    EXPECT_EQ (xfade.paramID, "xfade");
    EXPECT_EQ (xfade.getName (100), "Crossfade");
    EXPECT_EQ (xfade.getLabel(), "");
    EXPECT_FLOAT_EQ (hostView (xfade).getDefaultValue(), 0.31f);
    EXPECT_FLOAT_EQ (xfade.get(), 0.31f);
    EXPECT_EQ (xfade.defaultNormalisedValue, 0.31f);
    EXPECT_EQ (xfade.numChoices, 0);
    EXPECT_TRUE (xfade.choices.empty());
    EXPECT_EQ (xfade.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (xfade.getNormalisableRange().end, 1.0f);
    EXPECT_EQ (xfade.getNormalisableRange().interval, 0.0f);
    EXPECT_TRUE (xfade.isAutomatable());

    AudioParameterFloatVelquor generalChoiceMode ("p", "P", 0.0f, 1.0f, 0.0f, 10, "");
    EXPECT_EQ (generalChoiceMode.numChoices, 0);
    EXPECT_TRUE (generalChoiceMode.choices.empty());
}

TEST (ParameterClass, ChoiceListDefaults)
{
    // Default index 3 of 7 choices gives 3 / (7 - 1) = 0.5, which also makes index 3 current.
    AudioParameterFloatVelquor offset ("offset", "Time offset", 0.0f, 1.0f, 3, sevenChoices, 7);
    EXPECT_EQ (offset.displayMode, juce::DisplayMode::choice);
    EXPECT_EQ (offset.defaultNormalisedValue, 0.5f);
    EXPECT_EQ (offset.get(), 0.5f);
    EXPECT_EQ (hostView (offset).getDefaultValue(), 0.5f);
    EXPECT_EQ (offset.getCurrentIndex(), 3);
    EXPECT_EQ (offset.getChoices(), sevenChoices);
    EXPECT_EQ (offset.unit, "");

    // Out-of-range default index: the quotient is kept, JUCE limits what it holds.
    AudioParameterFloatVelquor beyond ("c", "C", 0.0f, 1.0f, 3, {"a", "b", "c"}, 3);
    // Index 3 of 3 choices gives 3 / 2 = 1.5; the field keeps that quotient while the stored value
    // and the host default are clamped to 1.
    EXPECT_EQ (beyond.defaultNormalisedValue, 1.5f);
    EXPECT_EQ (beyond.get(), 1.0f);
    EXPECT_EQ (hostView (beyond).getDefaultValue(), 1.0f);

    // With a count of 1, 0 or less there is no positive step between indices, so the default
    // becomes 0 and every value maps to index 0.
    for (int count : {1, 0, -2})
    {
        AudioParameterFloatVelquor degenerate ("c", "C", 0.0f, 1.0f, 2, sevenChoices, count);
        EXPECT_EQ (degenerate.defaultNormalisedValue, 0.0f) << count;
        for (float x : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ (degenerate.indexForValue (x), 0) << count;
        EXPECT_EQ (degenerate.getCurrentIndex(), 0) << count;
    }
}

TEST (ParameterClass, IndexForValueRoundsHalvesAwayFromZero)
{
    AudioParameterFloatVelquor offset ("offset", "Time offset", 0.0f, 1.0f, 3, sevenChoices, 7);
    // The index is value × 6 rounded with halves away from zero: 0.25 × 6 = 1.5 gives 2, 0.08 × 6
    // = 0.48 gives 0 and 0.09 × 6 = 0.54 gives 1.
    const std::pair<float, int> cases[] = {
        {0.0f, 0}, {1.0f / 6.0f, 1}, {0.25f, 2}, {0.5f, 3}, {1.0f, 6}, {0.08f, 0}, {0.09f, 1},
    };
    for (const auto& [x, index] : cases)
        EXPECT_EQ (offset.indexForValue (x), index) << x;

    // Outside choice mode the index is always 0, even for a value of 1.
    AudioParameterFloatVelquor notAChoice ("p", "P", 0.0f, 1.0f, 1.0f, 2, "");
    EXPECT_EQ (notAChoice.getCurrentIndex(), 0);
    EXPECT_EQ (notAChoice.indexForValue (1.0f), 0);
}

TEST (ParameterClass, HostTextIsTheWholeValueTextForAnyLength)
{
    AudioParameterFloatVelquor xfade ("xfade", "Crossfade", 0.00010001f, 0.20001f, 0.31f, 13, "s");
    // The length limit is ignored, 0 included: the host always gets the whole text.
    for (int length : {0, 1, 2, 100})
        EXPECT_EQ (hostView (xfade).getText (0.31f, length), "1 ms") << length;

    AudioParameterFloatVelquor offset ("offset", "Time offset", 0.0f, 1.0f, 3, sevenChoices, 7);
    // 0.5 selects index 3, so the text is the fourth label.
    EXPECT_EQ (hostView (offset).getText (0.5f, 1), "now");
    EXPECT_EQ (offset.getCurrentValueAsText(), "now");
}

TEST (ParameterClass, UnitTextIsReadAsUtf8)
{
    // The unit bytes are decoded as UTF-8; valueToText maps 0.5 through the 0..100 range to 50 and
    // appends a space and the unit.
    AudioParameterFloatVelquor parameter ("p", "P", 0.0f, 100.0f, 0.0f, 0, "\xc2\xb5s");
    EXPECT_EQ (parameter.unit, juce::String::fromUTF8 ("\xc2\xb5s"));
    EXPECT_EQ (parameter.valueToText (0.5f), "50 \xc2\xb5s");
}
} // namespace
