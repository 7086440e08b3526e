#ifndef DOVETEL_ORVEK_OBJECT_BINARY_H
#define DOVETEL_ORVEK_OBJECT_BINARY_H

// A blob whose value is a string of bytes, fetched on demand. Derived types
// that read their bytes from somewhere cache them under the binary's mutex,
// which clones share; it is made when first needed.

#include "core/primitive/data/data.h"
#include "orvek/object/binary-partial.h"

namespace boost {
class mutex;
} // namespace boost

namespace orvek {

class Binary : public BinaryPartial {
public:
    // The blob test, then identity, then sizes (when both are known), and
    // only then the bytes of both, fetched in parallel on the engine pool.
    [[nodiscard]] qv::ECode isEqual(const BlobSPtr& other, bool& equal) const override;

    // Puts the binary's bytes into `data`.
    [[nodiscard]] virtual qv::ECode obtainData(primitive::DataSPtr& data) const = 0;
    // Stores bytes as the cached content, so they are never fetched.
    virtual void presetData(const primitive::DataSPtr& data);

    // obtainData as a task of the engine pool; the task writes `data`, which
    // the caller keeps alive and reads only once the future is ready.
    TaskFuture async_obtainData(primitive::DataSPtr& data) const;

protected:
    Binary();
    // A clone shares the mutex and starts with the cached bytes.
    Binary(const Binary& other);
    ~Binary() override;

    // For caching overrides of obtainData: hold the mutex while reading or
    // filling the cache. Made on first use: binaries that never cache, such
    // as the lines of a text, carry none.
    boost::mutex& dataMutex() const;
    primitive::DataSPtr& cachedData() const { return cache_; }

private:
    // Null until the first dataMutex(); set once, then shared by clones.
    mutable boost::shared_ptr<boost::mutex> mutex_;
    mutable primitive::DataSPtr cache_;
};

} // namespace orvek

#endif
