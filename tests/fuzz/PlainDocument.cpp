/*
 * Decides whether a text is a plain document and returns its root tag. isUtf8OfXmlCharacters first
 * checks the whole text. Then PlainReader walks it once with a single cursor, at, and every step
 * moves the cursor and returns false at the first deviation. rootTag fixes the order: an optional
 * declaration, leading misc with instructions allowed, one element, then trailing misc without
 * instructions. Nothing may follow. plainDocumentRootTag builds a fresh reader for each call.
 */
#include "PlainDocument.h"

#include <cstdint>
#include <set>

namespace velquor::testing
{
namespace
{
// The XML character ranges. Surrogates D800 to DFFF and FFFE and FFFF fall outside them.
bool isXmlCharacter (std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

/** Strict UTF-8 (no overlong forms, no surrogates) of XML characters only. */
bool isUtf8OfXmlCharacters (std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const auto lead = static_cast<unsigned char> (text[at]);
        std::size_t extra = 0;
        std::uint32_t code = lead;
        std::uint32_t smallest = 0;
        // C0 and C1 are excluded as leads because they can only give overlong forms. F5 and above
        // are excluded. Bytes 80 to BF cannot start a sequence. ASCII falls through with extra 0
        // and code equal to the lead.
        if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            code = lead & 0x07u;
            smallest = 0x10000;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            code = lead & 0x0Fu;
            smallest = 0x800;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            code = lead & 0x1Fu;
            smallest = 0x80;
        }
        else if (lead >= 0x80)
        {
            return false;
        }

        // The lead needs extra bytes after it. For example, a three-byte lead with only two bytes
        // left fails here.
        if (text.size() - at <= extra)
            return false;
        for (std::size_t i = 1; i <= extra; ++i)
        {
            const auto next = static_cast<unsigned char> (text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // smallest rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
        // isXmlCharacter rejects decoded surrogates and values above 10FFFF.
        if (code < smallest || !isXmlCharacter (code))
            return false;
        at += extra + 1;
    }
    return true;
}

bool isAsciiLetter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit (char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char asciiLower (char c)
{
    // Setting bit 0x20 lowercases ASCII letters only, hence the letter check.
    return isAsciiLetter (c) ? static_cast<char> (c | 0x20) : c;
}

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower (a[i]) != asciiLower (b[i]))
            return false;
    return true;
}

/** A one-pass reader of the plain shape; every step returns false where the text leaves it. */
class PlainReader
{
  public:
    // Holds a view only, so the text must outlive the reader.
    explicit PlainReader (std::string_view documentText) : text (documentText) {}

    std::optional<std::string> rootTag()
    {
        if (!isUtf8OfXmlCharacters (text))
            return {};
        if (lookingAt ("<?xml") && !instruction (true))
            return {};
        if (!misc (true))
            return {};
        std::string tag;
        // Requiring at == text.size() refuses anything left after the trailing comments and
        // blanks.
        if (!element (tag) || !misc (false) || at != text.size())
            return {};
        return tag;
    }

  private:
    // substr clamps at the end, so near the end the comparison just fails instead of throwing.
    bool lookingAt (std::string_view s) const { return text.substr (at, s.size()) == s; }

    void skipBlanks()
    {
        while (at < text.size() && isBlank (text[at]))
            ++at;
    }

    // The first character excludes digits, '.' and '-'. A match is never empty.
    bool name (std::string& result)
    {
        const auto start = at;
        if (at >= text.size() || !(isAsciiLetter (text[at]) || text[at] == '_' || text[at] == ':'))
            return false;
        while (at < text.size() && (isAsciiLetter (text[at]) || isAsciiDigit (text[at]) || text[at] == '_' ||
                                    text[at] == ':' || text[at] == '.' || text[at] == '-'))
            ++at;
        result = std::string (text.substr (start, at - start));
        return true;
    }

    /** Moves past the closing text; false when it is missing or the body holds a "<". */
    bool bodyUpTo (std::string_view closing, std::string_view& body)
    {
        // Searches from the cursor, so the closing text must come after the opening.
        const auto end = text.find (closing, at);
        if (end == std::string_view::npos)
            return false;
        body = text.substr (at, end - at);
        at = end + closing.size();
        return body.find ('<') == std::string_view::npos;
    }

    bool comment()
    {
        at += 4; // "<!--"
        std::string_view body;
        // XML forbids "--" inside a comment and a body ending in '-', which would form "--->".
        return bodyUpTo ("-->", body) && body.find ("--") == std::string_view::npos &&
               (body.empty() || body.back() != '-');
    }

    bool instruction (bool isDeclaration)
    {
        at += 2; // "<?"
        std::string target;
        // The declaration must have target "xml" in any case, and other instructions must not.
        if (!name (target) || equalsIgnoringAsciiCase (target, "xml") != isDeclaration)
            return false;
        // The target must be followed by a blank or directly by "?>". For example, "<?pi?>" and
        // "<?pi x?>" pass.
        if (!lookingAt ("?>") && (at >= text.size() || !isBlank (text[at])))
            return false;
        std::string_view body;
        return bodyUpTo ("?>", body);
    }

    /** Blanks, comments and (before the element only) processing instructions. */
    bool misc (bool instructionsAllowed)
    {
        for (;;)
        {
            // Loops until the next thing is neither a comment nor an allowed instruction. That
            // point is left unconsumed for the caller.
            skipBlanks();
            if (lookingAt ("<!--"))
            {
                if (!comment())
                    return false;
            }
            else if (instructionsAllowed && lookingAt ("<?"))
            {
                if (!instruction (false))
                    return false;
            }
            else
                return true;
        }
    }

    bool reference()
    {
        ++at; // "&"
        for (const std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            if (lookingAt (named))
            {
                at += named.size();
                return true;
            }
        }

        if (!lookingAt ("#"))
            return false;
        ++at;
        const bool hexadecimal = lookingAt ("x");
        at += hexadecimal ? 1 : 0;
        // Seven decimal digits reach 9999999, well below 2^32, so code cannot overflow before
        // isXmlCharacter checks it. 10FFFF needs six hex digits and 1114111 needs seven decimal
        // digits.
        const std::size_t maxDigits = hexadecimal ? 6 : 7; // enough for every XML character
        std::uint32_t code = 0;
        std::size_t digits = 0;
        for (; at < text.size() && text[at] != ';'; ++at, ++digits)
        {
            const char c = text[at];
            int value = -1;
            if (isAsciiDigit (c))
                value = c - '0';
            else if (hexadecimal && asciiLower (c) >= 'a' && asciiLower (c) <= 'f')
                value = asciiLower (c) - 'a' + 10;
            if (value < 0 || digits == maxDigits)
                return false;
            code = code * (hexadecimal ? 16u : 10u) + static_cast<std::uint32_t> (value);
        }
        // "&#;" fails on zero digits, and a reference cut off by the end of text fails on at.
        if (at >= text.size() || digits == 0 || !isXmlCharacter (code))
            return false;
        ++at; // ";"
        return true;
    }

    bool attributeValue()
    {
        // The caller has checked that a quote is here. The other quote character may appear inside
        // the value.
        const char quote = text[at++];
        while (at < text.size() && text[at] != quote)
        {
            if (text[at] == '<')
                return false;
            if (text[at] == '&')
            {
                if (!reference())
                    return false;
            }
            else
                ++at;
        }
        if (at >= text.size())
            return false;
        ++at;
        return true;
    }

    /** Text and comments up to the element's end tag. */
    bool content()
    {
        // Any other '<', such as a child element, an instruction or CDATA, refuses the document.
        // "]]>" is also forbidden in text.
        while (at < text.size() && !lookingAt ("</"))
        {
            if (lookingAt ("<!--"))
            {
                if (!comment())
                    return false;
            }
            else if (text[at] == '<' || lookingAt ("]]>"))
                return false;
            else if (text[at] == '&')
            {
                if (!reference())
                    return false;
            }
            else
                ++at;
        }
        // True only when "</" was found before the text ran out.
        return at < text.size();
    }

    bool element (std::string& tag)
    {
        if (!lookingAt ("<"))
            return false;
        ++at;
        if (!name (tag))
            return false;

        std::set<std::string> attributeNames;
        for (;;)
        {
            // Each attribute must follow at least one blank. For example, `<a b="1"c="2">` fails
            // when at == beforeBlanks.
            const auto beforeBlanks = at;
            skipBlanks();
            if (lookingAt ("/>"))
            {
                at += 2;
                return true;
            }
            if (lookingAt (">"))
                break;

            std::string attribute;
            // insert returns false for a repeated name, which refuses duplicate attributes.
            if (at == beforeBlanks || !name (attribute) || !attributeNames.insert (attribute).second)
                return false;
            skipBlanks();
            if (!lookingAt ("="))
                return false;
            ++at;
            skipBlanks();
            if (!lookingAt ("\"") && !lookingAt ("'"))
                return false;
            if (!attributeValue())
                return false;
        }

        ++at; // ">"
        if (!content())
            return false;
        at += 2; // "</"
        std::string endTag;
        // Blanks are allowed between the end tag's name and its '>'.
        if (!name (endTag) || endTag != tag)
            return false;
        skipBlanks();
        if (!lookingAt (">"))
            return false;
        ++at;
        return true;
    }

    std::string_view text;
    // The single cursor shared by every step. Each step leaves it just past what it consumed.
    std::size_t at = 0;
};
} // namespace

std::optional<std::string> plainDocumentRootTag (std::string_view text)
{
    return PlainReader (text).rootTag();
}
} // namespace velquor::testing
