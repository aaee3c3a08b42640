#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
/** Guards JUCE's XML parser against state blocks that it cannot read safely.

    JUCE's parser reads past the end of a text that ends inside a UTF-8 sequence or inside a
    hexadecimal character reference, loops forever (allocating as it goes) on a processing
    instruction inside an element, and expands entities that a document type declaration defines. No writer of
   the state produces any of these, and none is well-formed XML in a valid encoding, so such a block is
   refused like any other text that does not parse.
*/
struct StateText
{
    /** False only for a block that has JUCE's header and a positive length but text that must
        not reach the parser; every other block is left to getXmlFromBinary. */
    static bool isSafeToParse (const void* data, int sizeInBytes);
};
} // namespace juce
