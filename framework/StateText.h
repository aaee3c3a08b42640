#pragma once

#include <juce_core/juce_core.h>

namespace velquor
{
/** Keeps state texts away from JUCE's XML parser where that parser is not safe.

    The document text is the part of the block that getXmlFromBinary hands to the parser. It is
    refused when, up to its first zero byte, it
    - is not valid UTF-8 (the parser reads past the end of a text cut inside a character);
    - contains "<!DOCTYPE" anywhere (the parser expands a declaration's entities without limit);
    - ends inside a hexadecimal character reference, "&#x" and its digits (the parser reads past it);
    - contains "<?" anywhere after the first "<" that opens neither "<?" nor "<!", that is after
      the start of the root element (the parser never returns from a processing instruction that
      is followed by text inside the element, and telling inside from after needs a parser).
    Not all of this is malformed XML: a document type declaration, a comment that mentions one
    and a processing instruction inside or after the root element are well-formed, and are
    refused all the same. The state's writer produces none of them.
*/
struct StateText
{
    /** False only for a block that has JUCE's header and a positive length but text that must
        not reach the parser; every other block is left to getXmlFromBinary. */
    static bool isSafeToParse (const void* data, int sizeInBytes);
};
} // namespace velquor
