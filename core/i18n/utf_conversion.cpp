#include "core/i18n/utf_conversion.h"

#include <cassert>

namespace i18n {

namespace {

const std::uint32_t kReplacement = 0xFFFD;

// Bytes of the UTF-8 form; 0 for a surrogate or a value above U+10FFFF.
std::size_t utf8Length(std::uint32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF))
        return 3;
    if (c >= 0x10000 && c <= 0x10FFFF)
        return 4;
    return 0;
}

// Writes the utf8Length(c) bytes of c at out.
void writeUtf8(std::uint32_t c, char* out) {
    switch (utf8Length(c)) {
    case 1:
        out[0] = static_cast<char>(c);
        break;
    case 2:
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        break;
    case 3:
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        break;
    case 4:
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        break;
    default:
        break;
    }
}

// Decodes the UTF-8 sequence at bytes[i] and moves i past it. An ill-formed
// sequence gives U+FFFD and consumes only its longest well-formed start, so
// the byte that broke it is read again as a possible lead byte.
std::uint32_t decodeUtf8(const unsigned char* bytes, std::size_t size, std::size_t& i) {
    const unsigned char lead = bytes[i++];
    if (lead < 0x80)
        return lead;

    std::size_t trailing;
    std::uint32_t c;
    unsigned char low = 0x80; // range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return kReplacement; // continuation byte, 0xC0, 0xC1 or 0xF5..0xFF
    }

    for (std::size_t k = 0; k < trailing; ++k) {
        if (i >= size || bytes[i] < low || bytes[i] > high)
            return kReplacement;
        c = (c << 6) | (bytes[i] & 0x3F);
        ++i;
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

// Decodes the UTF-16 unit or pair at units[i] and moves i past it; an
// unpaired surrogate gives U+FFFD.
std::uint32_t decodeUtf16(const std::uint16_t* units, std::size_t count, std::size_t& i) {
    const std::uint32_t unit = units[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
        const std::uint32_t trail = units[i++];
        return ((unit - 0xD800) << 10) + (trail - 0xDC00) + 0x10000;
    }
    return kReplacement;
}

} // namespace

void appendUTF32(std::uint32_t codePoint, std::string& text) {
    char bytes[4];
    writeUtf8(codePoint, bytes);
    text.append(bytes, utf8Length(codePoint));
}

qv::ECode convertToUTF32(const std::string& text, std::vector<std::uint32_t>& codePoints) {
    codePoints.clear();
    codePoints.reserve(text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();)
        codePoints.push_back(decodeUtf8(bytes, text.size(), i));
    return qv::ok;
}

qv::ECode convertFromUTF32(const std::vector<std::uint32_t>& codePoints, std::string& text) {
    std::size_t total = 0;
    for (std::uint32_t c : codePoints)
        total += utf8Length(c);
    text.assign(total, '\0');
    std::size_t at = 0;
    for (std::uint32_t c : codePoints) {
        writeUtf8(c, &text[at]);
        at += utf8Length(c);
    }
    return qv::ok;
}

qv::ECode convertFromUTF16(const std::uint16_t* units, std::size_t count, std::string& text) {
    assert((units || count == 0) && "convertFromUTF16 needs its units");
    if (!units)
        count = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count;)
        total += utf8Length(decodeUtf16(units, count, i));
    text.assign(total, '\0');
    std::size_t at = 0;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t c = decodeUtf16(units, count, i);
        writeUtf8(c, &text[at]);
        at += utf8Length(c);
    }
    return qv::ok;
}

} // namespace i18n
