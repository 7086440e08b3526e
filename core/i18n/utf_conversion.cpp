#include "core/i18n/utf_conversion.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cassert>

// ICU's decoding macros turn the longest well-formed start of an ill-formed
// UTF-8 sequence, and an unpaired surrogate, into U+FFFD; U8_LENGTH is 0 for
// a surrogate or a value above U+10FFFF, which are then left out.

namespace i18n {

namespace {

// Writes the U8_LENGTH(c) bytes of c at text[at] and moves at past them.
void writeUtf8(std::uint32_t c, std::string& text, std::size_t& at) {
    if (U8_LENGTH(c) != 0)
        U8_APPEND_UNSAFE(&text[0], at, c);
}

} // namespace

void appendUTF32(std::uint32_t codePoint, std::string& text) {
    std::size_t at = text.size();
    text.resize(at + U8_LENGTH(codePoint));
    writeUtf8(codePoint, text, at);
}

qv::ECode convertToUTF32(const std::string& text, std::vector<std::uint32_t>& codePoints) {
    codePoints.clear();
    codePoints.reserve(text.size());
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, text.size(), c);
        codePoints.push_back(static_cast<std::uint32_t>(c));
    }
    return qv::ok;
}

qv::ECode convertFromUTF32(const std::vector<std::uint32_t>& codePoints, std::string& text) {
    std::size_t total = 0;
    for (std::uint32_t c : codePoints)
        total += U8_LENGTH(c);
    text.assign(total, '\0');
    std::size_t at = 0;
    for (std::uint32_t c : codePoints)
        writeUtf8(c, text, at);
    return qv::ok;
}

qv::ECode convertFromUTF16(const std::uint16_t* units, std::size_t count, std::string& text) {
    assert((units || count == 0) && "convertFromUTF16 needs its units");
    if (!units)
        count = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT_OR_FFFD(units, i, count, c);
        total += U8_LENGTH(c);
    }
    text.assign(total, '\0');
    std::size_t at = 0;
    for (std::size_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT_OR_FFFD(units, i, count, c);
        writeUtf8(static_cast<std::uint32_t>(c), text, at);
    }
    return qv::ok;
}

} // namespace i18n
