#ifndef DOVETEL_CORE_I18N_UTF_CONVERSION_H
#define DOVETEL_CORE_I18N_UTF_CONVERSION_H

// Conversions between UTF-8 text, UTF-32 code points and UTF-16 units.
// Decoders read only their input and turn every ill-formed sequence into
// U+FFFD. Encoders write nothing for a surrogate or a value above U+10FFFF.

#include "core/error/object/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace i18n {

// Appends the UTF-8 form of one code point.
void appendUTF32(std::uint32_t codePoint, std::string& text);

// Replaces codePoints by the code points of the UTF-8 text; always qv::ok.
qv::ECode convertToUTF32(const std::string& text, std::vector<std::uint32_t>& codePoints);

// Replaces text by the UTF-8 form of the code points; always qv::ok.
qv::ECode convertFromUTF32(const std::vector<std::uint32_t>& codePoints, std::string& text);

// Replaces text by the UTF-8 form of count UTF-16 units; always qv::ok.
qv::ECode convertFromUTF16(const std::uint16_t* units, std::size_t count, std::string& text);

} // namespace i18n

#endif
