#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquor::testing
{
/** The root tag of a plain document, or nothing when the text is not one.

    A plain document is well-formed XML of the simplest shape a state can have: valid UTF-8 of
    XML characters, then an optional XML declaration, blanks, comments and processing
    instructions; one element with quoted attributes of distinct names, either empty or holding
    only text and comments, and closed by its own end tag; then blanks and comments. Names are
    ASCII; references are the five named ones and numeric ones of XML characters; no "<" stands
    in a comment, an instruction, a text or a value.

    Any reader of the state can parse such a text, so the fuzz checks require a load to accept it
    (or to refuse it by its root tag alone). The class is defined here, apart from the reader's
    own filter, so that a filter that refuses a good state cannot decide its own verdict.
*/
std::optional<std::string> plainDocumentRootTag (std::string_view text);
} // namespace velquor::testing
