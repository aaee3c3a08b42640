#include "StateText.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace velquor
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // JUCE's binary XML header
constexpr int headerBytes = 8;                  // magic number, text length

bool isSafeDocumentText (const char* text, int numBytes)
{
    if (!juce::CharPointer_UTF8::isValidString (text, numBytes))
        return false;

    // The parser stops at the first zero byte.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, static_cast<size_t> (numBytes)));
    const std::string_view document (text, end != nullptr ? static_cast<size_t> (end - text)
                                                          : static_cast<size_t> (numBytes));
    if (document.find ("<!DOCTYPE") != std::string_view::npos)
        return false;

    // A hexadecimal character reference that runs into the end: the parser steps past it.
    for (auto at = document.find ("&#"); at != std::string_view::npos; at = document.find ("&#", at + 2))
    {
        auto next = at + 2;
        if (next >= document.size() || (document[next] != 'x' && document[next] != 'X'))
            continue;
        ++next;
        while (next < document.size() && std::isxdigit (static_cast<unsigned char> (document[next])) != 0)
            ++next;
        if (next >= document.size())
            return false;
    }

    // Processing instructions may stand before the root element, never after its start.
    auto rootStart = document.find ('<');
    while (rootStart != std::string_view::npos && rootStart + 1 < document.size() &&
           (document[rootStart + 1] == '?' || document[rootStart + 1] == '!'))
        rootStart = document.find ('<', rootStart + 1);
    return rootStart == std::string_view::npos || document.find ("<?", rootStart) == std::string_view::npos;
}
} // namespace

bool StateText::isSafeToParse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes ||
        juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return true;
    const auto textLength =
        static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (textLength <= 0)
        return true;
    return isSafeDocumentText (static_cast<const char*> (data) + headerBytes,
                               juce::jmin (sizeInBytes - headerBytes, textLength));
}
} // namespace velquor
