/*
 * Checks how the float parameter turns a normalized value into display text. A parameterised suite
 * covers every mode with its range and unit. Other tests cover choice lists, time spans, the zero,
 * NaN and saturating span cases, and cutting overlong text only at whole UTF-8 characters.
 * formatBounded is also tested directly, with a sentinel byte that catches writes past the given
 * size.
 */
#include "framework/AudioParameterFloatVelquor.h"
#include "framework/BoundedFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using juce::AudioParameterFloatVelquor;

namespace
{
// Uses the general constructor with id "p" and a default of 0, so only mode, range and unit vary
// between cases.
std::unique_ptr<AudioParameterFloatVelquor> makeGeneral (int mode, float minimum, float maximum,
                                                         std::string unit)
{
    return std::make_unique<AudioParameterFloatVelquor> ("p", "P", minimum, maximum, 0.0f, mode,
                                                         std::move (unit));
}

// The effect's crossfade range, as single-precision constants.
constexpr float crossfadeMinimum = 0.00010001f;
// Same range as the crossfade parameter that RecordingProcessor registers.
constexpr float crossfadeMaximum = 0.20001f;

// x is the normalized position passed to valueToText, and expected is the exact text, including
// any trailing blank.
struct TextCase
{
    int mode;
    float minimum;
    float maximum;
    const char* unit;
    float x;
    const char* expected;
};

// Lets gtest print a failing case readably instead of as raw bytes.
std::ostream& operator<< (std::ostream& out, const TextCase& c)
{
    return out << "mode " << c.mode << " [" << c.minimum << ", " << c.maximum << "] unit '" << c.unit
               << "' x " << c.x << " -> '" << c.expected << "'";
}

class ValueTextByMode : public testing::TestWithParam<TextCase>
{
};

TEST_P (ValueTextByMode, FormatsTheWorkedValue)
{
    const auto& c = GetParam();
    // A fresh parameter for each case, so no state carries over between cases.
    auto parameter = makeGeneral (c.mode, c.minimum, c.maximum, c.unit);
    EXPECT_EQ (parameter->valueToText (c.x), c.expected);
}

// Modes 6 and 7 are exercised at real values v: the range [v, 2v] at x = 0 maps to v.
INSTANTIATE_TEST_SUITE_P (
    WorkedValues, ValueTextByMode,
    testing::Values (
        // Crossfade, a time span
        TextCase{13, crossfadeMinimum, crossfadeMaximum, "s", 0.0f, "100 micros"},
        TextCase{13, crossfadeMinimum, crossfadeMaximum, "s", 0.31f, "1 ms"},
        TextCase{13, crossfadeMinimum, crossfadeMaximum, "s", 0.5f, "4 ms"},
        TextCase{13, crossfadeMinimum, crossfadeMaximum, "s", 1.0f, "200 ms"},
        // Frequency and logarithmic
        TextCase{6, 0.01f, 0.02f, "Hz", 0.0f, "1 minute"}, TextCase{6, 0.25f, 0.5f, "Hz", 0.0f, "4 sec"},
        TextCase{6, 1.5f, 3.0f, "Hz", 0.0f, "1.50 Hz"}, TextCase{6, 12.34f, 20.0f, "Hz", 0.0f, "12.3 Hz"},
        TextCase{6, 440.0f, 880.0f, "Hz", 0.0f, "440 Hz"},
        TextCase{6, 999.9f, 2000.0f, "Hz", 0.0f, "1000 Hz"}, // exp (log (1000)) lands just above 1000
        TextCase{6, 1500.0f, 3000.0f, "Hz", 0.0f, "1.5 kHz"},
        TextCase{6, 19000.0f, 20000.0f, "Hz", 0.0f, "19.0 kHz"},
        TextCase{6, 20000.0f, 40000.0f, "Hz", 0.0f, "20 kHz"},
        TextCase{7, 0.01f, 0.02f, "Hz", 0.0f, "0.01 Hz"}, TextCase{7, 0.25f, 0.5f, "Hz", 0.0f, "0.25 Hz"},
        TextCase{7, 1.5f, 3.0f, "Hz", 0.0f, "1.50 Hz"}, TextCase{7, 12.34f, 20.0f, "Hz", 0.0f, "12.3 Hz"},
        TextCase{7, 440.0f, 880.0f, "Hz", 0.0f, "440 Hz"},
        TextCase{7, 1000.0f, 2000.0f, "Hz", 0.0f, "1000 Hz"},
        TextCase{7, 1500.0f, 3000.0f, "Hz", 0.0f, "1500 Hz"},
        TextCase{7, 19000.0f, 20000.0f, "Hz", 0.0f, "19000 Hz"},
        TextCase{7, 20000.0f, 40000.0f, "Hz", 0.0f, "20000 Hz"},
        // Percent: halves round away from zero
        TextCase{2, 0.0f, 1.0f, "%", 0.5f, "50 %"}, TextCase{2, 0.0f, 1.0f, "%", 0.125f, "13 %"},
        TextCase{2, 0.0f, 1.0f, "%", 0.375f, "38 %"},
        // Cubic
        TextCase{3, -60.0f, 0.0f, "dB", 0.0f, "OFF"}, TextCase{3, -60.0f, 0.0f, "dB", 0.5f, "-52.5 dB"},
        TextCase{3, -60.0f, 0.0f, "dB", 1.0f, "+0.0 dB"},
        // Gains in decibels
        TextCase{4, 0.0f, 1.0f, "dB", 1.0f, "+10.0 dB"}, TextCase{4, 0.0f, 1.0f, "dB", 0.5f, "-8.1 dB"},
        TextCase{4, 0.0f, 1.0f, "dB", 0.0f, "OFF"}, TextCase{5, 0.0f, 1.0f, "dB", 1.0f, "+18.1 dB"},
        TextCase{5, 0.0f, 1.0f, "dB", 0.5f, "+0.0 dB"}, TextCase{5, 0.0f, 1.0f, "dB", 0.0f, "OFF"},
        // Signed 15: an empty unit leaves the format's trailing blank
        TextCase{8, 0.0f, 1.0f, "", 0.5f, "+7.5 "}, TextCase{8, 0.0f, 1.0f, "", 0.0f, "+0.0 "},
        // Octaves
        TextCase{9, 0.0f, 1.0f, "oct", 0.0f, "0.1 oct"}, TextCase{9, 0.0f, 1.0f, "oct", 0.5f, "1.3 oct"},
        TextCase{9, 0.0f, 1.0f, "oct", 1.0f, "5.0 oct"},
        // Signed linear
        TextCase{11, -12.0f, 12.0f, "dB", 0.0f, "-12 dB"}, TextCase{11, -12.0f, 12.0f, "dB", 0.5f, "  0 dB"},
        TextCase{11, -12.0f, 12.0f, "dB", 1.0f, "+12 dB"}, TextCase{11, -1.0f, 1.0f, "", 0.52f, "  0.0 "},
        TextCase{11, -1.0f, 1.0f, "", 0.6f, "+0.2 "},
        // Ratio
        TextCase{12, 1.0f, 20.0f, ":1", 0.0f, "1.0:1"}, TextCase{12, 1.0f, 20.0f, ":1", 0.25f, "1.9:1"},
        TextCase{12, 1.0f, 20.0f, ":1", 0.5f, "3.0:1"}, TextCase{12, 1.0f, 20.0f, ":1", 1.0f, "20:1"},
        TextCase{12, 0.0f, 0.0f, ":1", 0.5f, "0.0:1"}, // zero divisors give 0
        // Linear rule and its decimals
        TextCase{0, 0.0f, 1.0f, "", 0.5f, "0.5 "}, TextCase{1, 0.0f, 1.0f, "", 0.5f, "0.5 "},
        TextCase{0, 0.0f, 1.0f, "", 1.2f, "1.0 "}, TextCase{0, 0.0f, 100.0f, "ms", 0.5f, "50 ms"},
        TextCase{0, -24.0f, 24.0f, "dB", 0.5f, "+0.0 dB"}, TextCase{0, 0.0f, 29.0f, "", 0.5f, "14.5 "},
        TextCase{0, 0.0f, 2.9f, "", 0.5f, "1.45 "}, TextCase{0, 0.0f, 30.0f, "", 0.5f, "15 "},
        TextCase{1, 0.0f, 2.0f, "", 0.5f, "1 "}, TextCase{14, 0.0f, 30.0f, "", 0.5f, "15 "},
        TextCase{-3, 0.0f, 30.0f, "", 0.5f, "15 "}));

// With 7 choices the index is round (x * 6). For example, 0.5 gives 3, which is "now".
TEST (ValueText, ChoiceListTexts)
{
    const std::vector<std::string> offsets{"-1 bar",  "-2 beats", "-1 beat", "now",
                                           "+1 beat", "+2 beats", "+1 bar"};
    AudioParameterFloatVelquor offset ("offset", "Time offset", 0.0f, 1.0f, 3, offsets, 7);

    EXPECT_EQ (offset.valueToText (0.5f), "now");
    EXPECT_EQ (offset.valueToText (0.08f), "-1 bar");   // 0.48 rounds to index 0
    EXPECT_EQ (offset.valueToText (0.09f), "-2 beats"); // 0.54 rounds to index 1
    EXPECT_EQ (offset.valueToText (1.0f), "+1 bar");

    // An empty text list gives one fixed message for every x.
    AudioParameterFloatVelquor noTexts ("c", "C", 0.0f, 1.0f, 0, {}, 7);
    for (float x : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ (noTexts.valueToText (x), "Modes not set!");

    // Nine choices but seven texts: 1.0 * 8 = 8 has no text and gives an empty string rather than
    // an error, while 0.0 still gives index 0.
    AudioParameterFloatVelquor moreChoicesThanTexts ("c", "C", 0.0f, 1.0f, 0, offsets, 9);
    EXPECT_EQ (moreChoicesThanTexts.valueToText (1.0f), ""); // index 8 has no text
    EXPECT_EQ (moreChoicesThanTexts.valueToText (0.0f), "-1 bar");
}

// A span in seconds and its expected text.
struct SpanCase
{
    double seconds;
    const char* expected;
};

class TimeSpanText : public testing::TestWithParam<SpanCase>
{
};

// The expected texts show the count being cut, not rounded. 1.5 s gives "1 sec", 90 s gives "1
// minute", and 2678400 s (31 days) gives "1 month".
TEST_P (TimeSpanText, CountsTheLargestWholeUnit)
{
    EXPECT_EQ (AudioParameterFloatVelquor::formatTimeSpan (GetParam().seconds), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (WorkedValues, TimeSpanText,
                          testing::Values (SpanCase{0.2, "200 ms"}, SpanCase{0.0001, "100 micros"},
                                           SpanCase{0.000001, "1 micros"}, SpanCase{0.0009999, "999 micros"},
                                           SpanCase{1.5, "1 sec"}, SpanCase{59.999, "59 sec"},
                                           SpanCase{90.0, "1 minute"}, SpanCase{150.0, "2 minutes"},
                                           SpanCase{3600.0, "1 hour"}, SpanCase{86399.0, "23 hours"},
                                           SpanCase{2678400.0, "1 month"}, SpanCase{86400.0 * 2, "2 days"},
                                           SpanCase{31536000.0, "1 year"},
                                           // 0.7 / 0.001 lies just below 700 in double precision
                                           SpanCase{0.7, "699 ms"}));

// Zero, spans under one microsecond, negative spans and NaN all give the same zero text.
TEST (TimeSpanText, DurationsWithoutAWholeUnitAreZero)
{
    for (double seconds : {0.0, 0.0000009, -5.0, std::nan ("")})
        EXPECT_EQ (AudioParameterFloatVelquor::formatTimeSpan (seconds), "0 micros") << seconds;

    // Counts beyond an int saturate rather than overflow.
    EXPECT_EQ (AudioParameterFloatVelquor::formatTimeSpan (1.0e300), "2147483647 years");
}

TEST (ValueText, OverlongUnitIsCutAtACharacterBoundary)
{
    // Twenty bytes of two-byte characters: only nine whole ones fit in nineteen bytes.
    auto parameter = makeGeneral (0, 0.0f, 100.0f,
                                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                  "\xc3\xa9\xc3\xa9");
    // The unit is cut to whole characters, not raw bytes.
    const auto text = parameter->valueToText (0.5f);
    EXPECT_EQ (text, "50 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    // Confirms that no lead byte is left without its continuation bytes.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.c_str(), static_cast<int> (text.size())));
}

TEST (ValueText, OverlongDisplayTextStaysWithinItsBuffer)
{
    const std::string longChoice (80, 'x');
    AudioParameterFloatVelquor choice ("c", "C", 0.0f, 1.0f, 0, {longChoice, "\xe2\x82\xac"}, 2);
    // The 80-byte choice keeps exactly maxTextBytes bytes.
    EXPECT_EQ (choice.valueToText (0.0f), std::string (AudioParameterFloatVelquor::maxTextBytes, 'x'));

    // A three-byte character straddling the last byte is dropped whole.
    std::string straddling (AudioParameterFloatVelquor::maxTextBytes - 1, 'y');
    straddling += "\xe2\x82\xac";
    AudioParameterFloatVelquor cut ("c", "C", 0.0f, 1.0f, 0, {straddling}, 1);
    // One byte of room is left but stays empty, because no partial sequence is written.
    EXPECT_EQ (cut.valueToText (0.0f), std::string (AudioParameterFloatVelquor::maxTextBytes - 1, 'y'));
}

// bufferSize counts the terminator, so "abcd" in 4 bytes keeps "abc". The return value is the
// length written without the terminator.
TEST (BoundedFormat, CutsOnlyWholeCharacters)
{
    struct Case
    {
        const char* input;
        std::size_t bufferSize;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 4, "abc"},
        {"abcd", 4, "abc"},
        {"a\xc3\xa9", 3, "a"},         // two-byte character cut after its lead byte
        {"a\xf0\x9f\x8e\xb5", 4, "a"}, // four-byte character with three bytes room
        {"a\xf0\x9f\x8e\xb5", 6, "a\xf0\x9f\x8e\xb5"},
        {"", 1, ""},
    };

    for (const auto& c : cases)
    {
        // Larger than any bufferSize in the cases, so the sentinel byte at bufferSize always lies
        // inside the array.
        char buffer[16];
        // Pre-filling with '#' makes any write at index bufferSize show up in the check below.
        std::memset (buffer, '#', sizeof (buffer));
        const auto length = velquor::formatBounded (buffer, c.bufferSize, "%s", c.input);
        EXPECT_STREQ (buffer, c.expected) << c.input;
        EXPECT_EQ (length, std::strlen (c.expected));
        EXPECT_EQ (buffer[c.bufferSize], '#') << "wrote past the buffer";
    }
}
} // namespace
