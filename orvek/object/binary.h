#ifndef DOVETEL_ORVEK_OBJECT_BINARY_H
#define DOVETEL_ORVEK_OBJECT_BINARY_H

// A blob whose value is a string of bytes, fetched on demand. Derived types
// that read their bytes from somewhere cache them under the binary's mutex,
// which clones share; it is made when first needed.

#include "core/primitive/data/byte_reader.h"
#include "core/primitive/data/data.h"
#include "orvek/object/binary-partial.h"

#include <atomic>

namespace boost {
class mutex;
} // namespace boost

namespace orvek {

class Binary : public BinaryPartial {
public:
    // The blob test, then identity, then sizes (when both are known), and
    // only then the contents (sameContent).
    [[nodiscard]] qv::ECode isEqual(const BlobSPtr& other, bool& equal) const override;

    // Puts the binary's bytes into `data`.
    [[nodiscard]] virtual qv::ECode obtainData(primitive::DataSPtr& data) const = 0;
    // A reader of the bytes from the start. This one reads the bytes that
    // obtainData gives; binaries whose bytes live in a file or an archive
    // stream them instead, so that they are never held whole.
    [[nodiscard]] virtual qv::ECode openReader(primitive::ByteReaderUPtr& reader) const;
    // Stores bytes as the cached content, so they are never fetched.
    virtual void presetData(const primitive::DataSPtr& data);

protected:
    // Compares the contents of two binaries of the same type, streamed
    // block by block, sizes known in advance first.
    [[nodiscard]] virtual qv::ECode sameContent(const Binary& other, bool& equal) const;

    Binary();
    // A clone shares the mutex and starts with the cached bytes.
    Binary(const Binary& other);
    ~Binary() override;

    // For caching overrides of obtainData: hold the mutex while reading or
    // filling the cache. Made on first use: binaries that never cache, such
    // as the lines of a text, carry none.
    boost::mutex& dataMutex() const;
    // The cache; only with the mutex held.
    primitive::DataSPtr& cachedData() const;
    // The cached bytes, null when none; takes the mutex.
    primitive::DataSPtr cachedCopy() const;

private:
    struct Cache;
    // The mutex and the cache, made together: a binary that never caches
    // holds one pointer.
    Cache& cache() const;

    // Null until first needed; set once, owned, freed with the binary. A
    // plain pointer: the many short binaries of a text each hold one.
    mutable std::atomic<Cache*> cache_;
};

} // namespace orvek

#endif
