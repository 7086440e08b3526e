/*
 * Serves an entry's bytes from the cache when there are some and from the archive's reader
 * otherwise. Whole-entry requests fill the cache under the data lock, while streaming and
 * comparing leave it as it is.
 */
#include "zip/object/zip_binary.h"

#include "core/error/qverror.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

namespace zip {

qv::ECode ZipBinary::obtainData(primitive::DataSPtr& data) const {
    // Held during inflation too, so callers arriving together inflate once and the later ones find
    // the cache filled.
    boost::lock_guard<boost::mutex> lock(dataMutex());
    primitive::DataSPtr& cache = cachedData();
    if (!cache) {
        // Preset bytes need no archive.
        if (!path() || !reader_)
            return QV_FAIL(qv::null, nullptr);
        primitive::Data::Builder builder;
        // Inflates into a local builder, so a failure returns with the cache untouched.
        QV_TRY(reader_->uncompress(path(), *builder.mutable_bytes()));
        cache = builder.finalize();
        if (!cache)
            return QV_FAIL(qv::null, nullptr);
        inflated_ = cache.get();
    }
    data = cache;
    return qv::ok;
}

void ZipBinary::releaseData() const {
    boost::lock_guard<boost::mutex> lock(dataMutex());
    primitive::DataSPtr& cache = cachedData();
    // Preset bytes are a different object from the one recorded in inflated_, so they do not match
    // and stay.
    if (cache && cache.get() == inflated_) {
        cache.reset();
        inflated_ = nullptr;
    }
}

qv::ECode ZipBinary::openReader(primitive::ByteReaderUPtr& reader) const {
    // Preset bytes need no archive.
    if (const primitive::DataSPtr cached = cachedCopy()) {
        reader = primitive::readerOf(cached);
        return qv::ok;
    }
    if (!path() || !reader_)
        return QV_FAIL(qv::null, "the zip entry has no path or no archive to read it from");
    QV_TRY(reader_->openEntry(path(), reader));
    return qv::ok;
}

qv::ECode ZipBinary::sameContent(const orvek::Binary& other, bool& equal) const {
    // The same type: the other one is an entry too.
    const ZipBinary& that = static_cast<const ZipBinary&>(other);
    // Bytes set by hand (presetData) are not those stored.
    if (path() && reader_ && that.path() && that.reader_ && !cachedCopy() && !that.cachedCopy()) {
        QV_TRY(ZipArchiveReader::sameStoredData(*reader_, path(), *that.reader_, that.path(), equal));
        // Only a yes is final. Equal contents can be stored differently, for instance at another
        // compression level, so a no still needs the streamed comparison.
        if (equal)
            return qv::ok;
    }
    QV_TRY(orvek::Binary::sameContent(other, equal));
    return qv::ok;
}

} // namespace zip
