#include "orvek/object/binary.h"

#include "core/error/qverror.h"

#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <cassert>
#include <memory>

namespace orvek {

// The mutex is shared by clones; the cached bytes are each binary's own.
struct Binary::Cache {
    boost::shared_ptr<boost::mutex> mutex;
    primitive::DataSPtr data;
};

Binary::Binary() : cache_(nullptr) {}

Binary::Binary(const Binary& other) : BinaryPartial(other), cache_(nullptr) {
    const Cache& from = other.cache();
    boost::lock_guard<boost::mutex> lock(*from.mutex);
    cache_.store(new Cache(from), std::memory_order_release);
}

Binary::~Binary() { delete cache_.load(std::memory_order_acquire); }

Binary::Cache& Binary::cache() const {
    Cache* current = cache_.load(std::memory_order_acquire);
    if (!current) {
        std::unique_ptr<Cache> made(new Cache);
        made->mutex = boost::make_shared<boost::mutex>();
        // Two first uses at once: one cache wins, and both use that one.
        if (cache_.compare_exchange_strong(current, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            current = made.release();
    }
    // Never reset once set: the cache lives as long as this binary.
    return *current;
}

boost::mutex& Binary::dataMutex() const { return *cache().mutex; }

primitive::DataSPtr& Binary::cachedData() const { return cache().data; }

void Binary::presetData(const primitive::DataSPtr& data) {
    Cache& held = cache();
    boost::lock_guard<boost::mutex> lock(*held.mutex);
    held.data = data;
}

primitive::DataSPtr Binary::cachedCopy() const {
    // Asking makes no cache: most binaries compared never hold bytes.
    const Cache* held = cache_.load(std::memory_order_acquire);
    if (!held)
        return primitive::DataSPtr();
    boost::lock_guard<boost::mutex> lock(*held->mutex);
    return held->data;
}

qv::ECode Binary::isEqual(const BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    if (!sameValue) {
        equal = false;
        return qv::ok;
    }
    if (other.get() == this) {
        equal = true;
        return qv::ok;
    }
    // Same type, so the other one is a binary too.
    const Binary& that = static_cast<const Binary&>(*other);
    if (exist_size() && that.exist_size() && size() != that.size()) {
        equal = false;
        return qv::ok;
    }

    QV_TRY(sameContent(that, equal));
    return qv::ok;
}

qv::ECode Binary::sameContent(const Binary& other, bool& equal) const {
    primitive::ByteReaderUPtr mine;
    primitive::ByteReaderUPtr theirs;
    QV_TRY(openReader(mine));
    QV_TRY(other.openReader(theirs));
    QV_TRY(primitive::sameBytes(*mine, *theirs, equal));
    return qv::ok;
}

qv::ECode Binary::openReader(primitive::ByteReaderUPtr& reader) const {
    primitive::DataSPtr data;
    QV_TRY(obtainData(data));
    if (!data)
        return QV_FAIL(qv::null, "a binary gave no bytes");
    reader = primitive::readerOf(data);
    return qv::ok;
}

} // namespace orvek
