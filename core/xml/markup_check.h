#ifndef DOVETEL_CORE_XML_MARKUP_CHECK_H
#define DOVETEL_CORE_XML_MARKUP_CHECK_H

// Checks on the text of a package part made before any parser reads it:
// the text is brought to UTF-8, so that the limits below count what the
// parser will see whatever the encoding, and its markup is counted against
// them in one pass.

#include <cstddef>
#include <string>

namespace xml {

// What one text may hold.
struct MarkupLimits {
    std::size_t elements;   // elements
    std::size_t attributes; // attributes of one element, namespace declarations included
    std::size_t valueBytes; // bytes of one attribute value
    // The option that sets `elements`, as written on the command line,
    // named beside the limit when a text passes it; empty: none.
    std::string elementOption = std::string();
};

// The detail of a refusal: "limit = " and the limit, with the option that
// raises it when there is one.
std::string limitDetails(const char* reason, std::size_t limit, const std::string& option = std::string());

class MarkupCheck {
public:
    // Brings the text to UTF-8. A text in UTF-8, with or without a byte
    // order mark, is used as it is: utf8 points at text. A text in UTF-16,
    // known by its byte order mark or by "<?" as its first character, is
    // decoded into converted, without the mark, and utf8 points there.
    // Parsers then read utf8 as UTF-8 whatever its declaration says.
    // Returns why the text is refused, or an empty text: it declares an
    // encoding other than UTF-8 and UTF-16, declares UTF-16 but is none,
    // starts in another encoding (UCS-4, EBCDIC) or is no well-formed
    // UTF-16.
    static std::string toUtf8(const std::string& text, std::string& converted, const std::string*& utf8);

    // Why the markup of a UTF-8 text passes a limit, or an empty text;
    // elements gets the number of elements counted. Comments, CDATA
    // sections, processing instructions, declarations and end tags are
    // passed over; every other '<' starts an element, and in its start tag
    // every '=' outside a quoted value is one attribute or namespace
    // declaration. Values are measured in bytes as written, references
    // unexpanded.
    static std::string overLimit(const std::string& utf8, const MarkupLimits& limits, std::size_t& elements);
};

} // namespace xml

#endif
