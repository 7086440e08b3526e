#ifndef DOVETEL_CORE_PRIMITIVE_DATA_BYTE_READER_H
#define DOVETEL_CORE_PRIMITIVE_DATA_BYTE_READER_H

// Bytes read in order, block by block, so that large contents (whole files,
// archive entries) are compared and copied without being held whole.

#include "core/error/object/error.h"
#include "core/primitive/data/data.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace primitive {

class ByteReader {
public:
    virtual ~ByteReader() = default;

    // Puts up to `capacity` bytes into `buffer`; `got` is 0 only at the end.
    [[nodiscard]] virtual qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) = 0;

    // The number of bytes still to come, when known before reading them.
    virtual bool knownSize(std::uint64_t& size) const {
        (void)size;
        return false;
    }
};

typedef std::unique_ptr<ByteReader> ByteReaderUPtr;

// A reader over bytes in memory; it shares the data.
ByteReaderUPtr readerOf(const DataSPtr& data);

// Reads both to their ends, or to their first difference. Sizes known in
// advance are compared first. A failure of either reader is passed on.
[[nodiscard]] qv::ECode sameBytes(ByteReader& a, ByteReader& b, bool& same);

} // namespace primitive

#endif
