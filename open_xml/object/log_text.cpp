/*
 * Escapes text for logging byte by byte in a single pass.
 */
#include "open_xml/object/log_text.h"

namespace ooxml {

std::string logText(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass
        // the test below 0x20 and UTF-8 text would be escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else if (c == '\\') {
            // Doubling keeps a literal backslash distinct from an escape written above.
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace ooxml
