/*
 * Advances a 64-bit CRC register one byte at a time, highest bit first, with one lookup per byte
 * in a table computed at compile time.
 */
#include "core/xml/crc64.h"

#include <array>

namespace math {

namespace {

constexpr std::uint64_t kPolynomial = 0x42F0E1EBA9EA3693ull;

constexpr std::array<std::uint64_t, 256> makeTable() {
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        // The byte starts at the top of the register, where the next input byte is folded in. For
        // i = 1, seven shifts bring the bit to position 63 and the eighth drops it, so entry 1 is
        // kPolynomial itself.
        std::uint64_t value = i << 56;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & (1ull << 63)) ? (value << 1) ^ kPolynomial : value << 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kTable = makeTable();

} // namespace

void Crc64::process_byte(unsigned char byte) {
    register_ = (register_ << 8) ^ kTable[static_cast<unsigned char>(register_ >> 56) ^ byte];
}

void Crc64::process_bytes(const void* bytes, std::size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::uint64_t value = register_;
    for (const unsigned char* end = p + count; p != end; ++p)
        value = (value << 8) ^ kTable[static_cast<unsigned char>(value >> 56) ^ *p];
    register_ = value;
}

} // namespace math
