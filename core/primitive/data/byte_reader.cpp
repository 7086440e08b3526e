/*
 * Compares two byte streams block by block and supplies a reader over bytes in memory. Known sizes
 * that differ settle sameBytes at once; otherwise it pulls blocks through fill. Reading advances
 * both readers, so a comparison covers only what each has left.
 */
#include "core/primitive/data/byte_reader.h"

#include "core/error/qverror.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace primitive {

namespace {

class DataReader : public ByteReader {
public:
    explicit DataReader(const DataSPtr& data) : data_(data) {}

    qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) override {
        const std::string& bytes = data_->bytes();
        // next_ never exceeds the size, so the subtraction cannot wrap; it reaches 0 at the end.
        got = std::min(capacity, bytes.size() - next_);
        std::memcpy(buffer, bytes.data() + next_, got);
        next_ += got;
        return qv::ok;
    }

    bool knownSize(std::uint64_t& size) const override {
        size = data_->bytes().size() - next_;
        return true;
    }

private:
    const DataSPtr data_;
    std::size_t next_ = 0;
};

// Fills the buffer unless the reader ends first.
qv::ECode fill(ByteReader& reader, char* buffer, std::size_t capacity, std::size_t& filled) {
    filled = 0;
    // A read may return less than asked; whole blocks keep both sides of a comparison in step.
    while (filled < capacity) {
        std::size_t got = 0;
        QV_TRY(reader.read(buffer + filled, capacity - filled, got));
        if (got == 0)
            break;
        filled += got;
    }
    return qv::ok;
}

} // namespace

ByteReaderUPtr readerOf(const DataSPtr& data) {
    static const DataSPtr empty = DataFactory::create(std::string());
    return ByteReaderUPtr(new DataReader(data ? data : empty));
}

qv::ECode sameBytes(ByteReader& a, ByteReader& b, bool& same) {
    std::uint64_t sizeA = 0;
    std::uint64_t sizeB = 0;
    if (a.knownSize(sizeA) && b.knownSize(sizeB) && sizeA != sizeB) {
        same = false;
        return qv::ok;
    }
    // No larger than the contents where they are known: small contents are
    // compared often.
    std::size_t blockSize = 256 * 1024;
    // The extra byte makes the first fill fall short: 10 bytes get a block of 11, and 10 < 11 ends
    // the loop in one round. Empty contents would otherwise get a block of 0 and loop forever.
    if (a.knownSize(sizeA))
        blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, sizeA + 1));
    std::vector<char> blockA(blockSize);
    std::vector<char> blockB(blockSize);
    for (;;) {
        std::size_t gotA = 0;
        std::size_t gotB = 0;
        QV_TRY(fill(a, blockA.data(), blockSize, gotA));
        QV_TRY(fill(b, blockB.data(), blockSize, gotB));
        if (gotA != gotB || std::memcmp(blockA.data(), blockB.data(), gotA) != 0) {
            same = false;
            return qv::ok;
        }
        // The counts are equal here, so a short block ends both.
        if (gotA < blockSize) {
            same = true;
            return qv::ok;
        }
    }
}

} // namespace primitive
