#ifndef DOVETEL_CORE_XML_CRC64_H
#define DOVETEL_CORE_XML_CRC64_H

// CRC-64 of ECMA-182: polynomial 0x42F0E1EBA9EA3693, initial value 0, input
// and output not reflected, no final exclusive-or; the same register as
// boost::crc_optimal<64, 0x42F0E1EBA9EA3693, 0, 0, false, false>. The
// lookup table is a compile-time constant, so threads never race to build it.

#include <cstddef>
#include <cstdint>

namespace math {

class Crc64 {
public:
    explicit Crc64(std::uint64_t initial = 0) : register_(initial) {}

    void process_bytes(const void* bytes, std::size_t count);
    void process_byte(unsigned char byte);
    std::uint64_t checksum() const { return register_; }

private:
    std::uint64_t register_;
};

} // namespace math

#endif
