/*
 * vsnprintf formats into the caller's buffer, and when the text was cut, trimPartialUtf8 backs up
 * to the last whole UTF-8 character.
 */
#include "BoundedFormat.h"

#include <cstdarg>
#include <cstdio>

namespace velquor
{
std::size_t trimPartialUtf8 (char* text, std::size_t length)
{
    // Walk back over continuation bytes to the lead byte of the last character.
    std::size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char> (text[lead - 1]) & 0xC0) == 0x80)
        --lead;

    // Only continuation bytes, or no text: there is no lead byte to judge, so the length is
    // returned as it is.
    if (lead == 0)
        return length;

    const auto leadByte = static_cast<unsigned char> (text[lead - 1]);
    std::size_t expected = 1;
    if ((leadByte & 0xE0) == 0xC0)
        expected = 2;
    else if ((leadByte & 0xF0) == 0xE0)
        expected = 3;
    else if ((leadByte & 0xF8) == 0xF0)
        expected = 4;

    // Counts the bytes from the lead byte on; a three-byte lead followed by one continuation byte
    // gives 2, below 3, so the text ends just before the lead byte.
    const std::size_t present = length - (lead - 1);
    if (present < expected)
    {
        length = lead - 1;
        text[length] = 0;
    }
    return length;
}

std::size_t formatBounded (char* buffer, std::size_t bufferSize, const char* format, ...)
{
    if (buffer == nullptr || bufferSize == 0)
        return 0;

    va_list args;
    va_start (args, format);
    const int wanted = std::vsnprintf (buffer, bufferSize, format, args);
    va_end (args);

    // An encoding error leaves an empty text.
    if (wanted < 0)
    {
        buffer[0] = 0;
        return 0;
    }

    if (static_cast<std::size_t> (wanted) < bufferSize)
        return static_cast<std::size_t> (wanted);

    return trimPartialUtf8 (buffer, bufferSize - 1);
}
} // namespace velquor
