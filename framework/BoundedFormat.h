#pragma once

#include <cstddef>

namespace velquor
{
/** printf-style formatting into a fixed buffer that never writes past it.

    Text that does not fit is cut at the last whole UTF-8 character that fits, so the
    result is always terminated and never ends inside a multi-byte character.
    Returns the length of the text left in the buffer.
*/
std::size_t formatBounded (char* buffer, std::size_t bufferSize, const char* format, ...)
#if defined(__GNUC__)
    __attribute__ ((format (printf, 3, 4)))
#endif
    ;

/** Shortens a terminated UTF-8 text of the given length so it does not end in a cut character. */
std::size_t trimPartialUtf8 (char* text, std::size_t length);
} // namespace velquor
