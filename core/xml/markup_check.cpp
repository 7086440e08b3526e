/*
 * Screens a text in two steps: toUtf8 picks or makes its UTF-8 form, and overLimit scans that
 * form, which it needs because it looks for markup characters as single bytes. Both answer with a
 * reason, or with an empty text when nothing stands against the input. toUtf8 detects the encoding
 * from the leading bytes, decodes UTF-16, then holds the declared encoding against what it found.
 * No state is kept between calls, but the pointer toUtf8 hands out refers to one of its two string
 * arguments, so these must outlive its use.
 */
#include "core/xml/markup_check.h"

#include "core/error/qverror.h"
#include "core/i18n/utf_conversion.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace xml {

namespace {

enum class Form { utf8, utf16le, utf16be, other };

// Compares by count, not as C strings, because several of the signatures contain zero bytes.
bool startsWith(const std::string& text, const char* bytes, std::size_t count) {
    return text.size() >= count && std::memcmp(text.data(), bytes, count) == 0;
}

// The encoding that the first bytes show, as parsers detect it; mark gets
// the length of the byte order mark.
Form formOf(const std::string& text, std::size_t& mark) {
    mark = 0;
    if (startsWith(text, "\xEF\xBB\xBF", 3)) {
        mark = 3;
        return Form::utf8;
    }
    // Four-byte signatures go before the two-byte marks: FF FE 00 00 also begins with FF FE and
    // would otherwise be taken for little-endian UTF-16.
    static const char* const others[] = {"\x00\x00\xFE\xFF", "\xFF\xFE\x00\x00", "\x00\x00\x00\x3C",
                                         "\x3C\x00\x00\x00", "\x00\x00\x3C\x00", "\x00\x3C\x00\x00",
                                         "\x4C\x6F\xA7\x94"};
    for (const char* other : others) {
        if (startsWith(text, other, 4))
            return Form::other;
    }
    if (startsWith(text, "\xFE\xFF", 2) || startsWith(text, "\xFF\xFE", 2)) {
        mark = 2;
        return text[0] == '\xFF' ? Form::utf16le : Form::utf16be;
    }
    if (startsWith(text, "\x3C\x00\x3F\x00", 4))
        return Form::utf16le;
    if (startsWith(text, "\x00\x3C\x00\x3F", 4))
        return Form::utf16be;
    return Form::utf8;
}

// Decodes the UTF-16 units after the mark; false when they are no
// well-formed UTF-16 (an odd byte, a surrogate out of its pair).
bool decodeUtf16(const std::string& text, std::size_t mark, bool littleEndian, std::string& out) {
    if ((text.size() - mark) % 2)
        return false;
    std::vector<std::uint16_t> units((text.size() - mark) / 2);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data()) + mark;
    bool lead = false;
    for (std::size_t i = 0; i < units.size(); ++i, bytes += 2) {
        const std::uint16_t unit = littleEndian ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1];
        const bool isLead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isTrail = unit >= 0xDC00 && unit <= 0xDFFF;
        // One test rejects two cases: a trail surrogate with no lead before it, and a lead not
        // followed by a trail. D83D DE00 passes, since lead is true when the trail arrives; DE00
        // alone fails because lead is still false.
        if (lead != isTrail)
            return false;
        lead = isLead;
        units[i] = unit;
    }
    // A lead surrogate as the last unit has no later unit to fail on, so it is caught here.
    if (lead)
        return false;
    static_cast<void>(i18n::convertFromUTF16(units.data(), units.size(), out));
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding named by the XML declaration at the start of the text, or
// an empty text when there is none.
std::string declaredEncoding(const std::string& text, std::size_t from) {
    // The blank after "<?xml" is required, so that an xml-stylesheet instruction is not taken for
    // a declaration.
    if (text.compare(from, 5, "<?xml") != 0 || text.size() <= from + 5 || !isBlank(text[from + 5]))
        return std::string();
    const std::size_t end = text.find("?>", from);
    std::size_t at = text.find("encoding", from);
    // Both searches run on through the whole text, so an "encoding" found beyond "?>" belongs to
    // the content and counts as none.
    if (end == std::string::npos || at == std::string::npos || at > end)
        return std::string();
    at += 8;
    while (at < end && (isBlank(text[at]) || text[at] == '='))
        ++at;
    if (at >= end || (text[at] != '"' && text[at] != '\''))
        return std::string();
    const std::size_t close = text.find(text[at], at + 1);
    return close == std::string::npos || close > end ? std::string() : text.substr(at + 1, close - at - 1);
}

// name has to be given in upper case: only the letters a to z of the text are folded.
bool equalsIgnoringCase(const std::string& text, const char* name) {
    const std::size_t size = std::strlen(name);
    if (text.size() != size)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != name[i])
            return false;
    }
    return true;
}

// The next occurrence of the text at or after `at`, or the end.
std::size_t skipPast(const std::string& text, std::size_t at, const char* end) {
    const std::size_t found = text.find(end, at);
    return found == std::string::npos ? text.size() : found + std::strlen(end);
}

std::string limitReason(const char* what, std::size_t limit) { return limitDetails(what, limit); }

} // namespace

std::string limitDetails(const char* reason, std::size_t limit, const std::string& option) {
    std::string value = std::to_string(limit);
    if (!option.empty())
        value += " (to raise it: " + option + ")";
    return qv::withDetails(reason, {{"limit", value}});
}

std::string MarkupCheck::toUtf8(const std::string& text, std::string& converted, const std::string*& utf8) {
    utf8 = &text;
    std::size_t mark = 0;
    const Form form = formOf(text, mark);
    if (form == Form::other)
        return "the text is in an encoding other than UTF-8 and UTF-16";
    if (form != Form::utf8) {
        if (!decodeUtf16(text, mark, form == Form::utf16le, converted))
            return "the text is no well-formed UTF-16";
        utf8 = &converted;
        mark = 0;
    }
    const std::string declared = declaredEncoding(*utf8, mark);
    if (declared.empty() || equalsIgnoringCase(declared, "UTF-8"))
        return std::string();
    const bool utf16 = equalsIgnoringCase(declared, "UTF-16") || equalsIgnoringCase(declared, "UTF-16LE") ||
                       equalsIgnoringCase(declared, "UTF-16BE");
    if (utf16 && form != Form::utf8)
        return std::string();
    // Every refusal leaves utf8 at the original text, even after a decode has filled converted.
    utf8 = &text;
    if (utf16)
        return "the text declares the encoding UTF-16 but is in UTF-8";
    // The name comes from the text itself and can be long, so the message takes at most 40 bytes
    // of it.
    return qv::withDetails("the text declares an encoding other than UTF-8 and UTF-16",
                           {{"encoding", declared.substr(0, 40)}});
}

std::string MarkupCheck::overLimit(const std::string& text, const MarkupLimits& limits, std::size_t& elements) {
    static const char* const longValue = "an attribute value is longer than the value limit";
    elements = 0;
    std::size_t at = text.find('<');
    while (at < text.size()) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '!') {
            // Each search starts after the opening marker, so the dashes of "<!-->" cannot also
            // close the comment. A '<' inside a comment or CDATA section is skipped and adds no
            // element.
            at = text.compare(at, 4, "<!--") == 0        ? skipPast(text, at + 4, "-->")
                 : text.compare(at, 9, "<![CDATA[") == 0 ? skipPast(text, at + 9, "]]>")
                                                          : skipPast(text, at + 2, ">");
        } else if (next == '?') {
            at = skipPast(text, at + 2, "?>");
        } else if (next == '/') {
            at = skipPast(text, at + 2, ">");
        } else {
            // The count is raised before the test: with a limit of 3 the third element passes and
            // the fourth is refused, leaving elements at 4.
            if (++elements > limits.elements)
                return limitDetails("the text has more elements than the element limit", limits.elements,
                                    limits.elementOption);
            std::size_t attributes = 0;
            std::size_t valueFrom = 0;
            char quote = '\0';
            // quote holds the open quote character, or zero outside a value, so a '>' or '='
            // inside quotes neither ends the tag nor counts. A start tag with b="x>y" c='1' gives
            // two attributes, with values of 3 and 1 bytes.
            for (++at; at < text.size(); ++at) {
                const char c = text[at];
                if (quote) {
                    if (c == quote) {
                        quote = '\0';
                        if (at - valueFrom > limits.valueBytes)
                            return limitReason(longValue, limits.valueBytes);
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    valueFrom = at + 1;
                } else if (c == '=') {
                    if (++attributes > limits.attributes)
                        return limitReason("an element has more attributes than the attribute limit",
                                           limits.attributes);
                } else if (c == '>') {
                    break;
                }
            }
            // A value still open when the text ends never met its closing quote, so the length
            // test in the loop did not run for it.
            if (quote && at - valueFrom > limits.valueBytes)
                return limitReason(longValue, limits.valueBytes);
        }
        at = text.find('<', at);
    }
    return std::string();
}

} // namespace xml
