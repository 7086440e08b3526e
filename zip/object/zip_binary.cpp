#include "zip/object/zip_binary.h"

#include "core/error/qverror.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

namespace zip {

qv::ECode ZipBinary::obtainData(primitive::DataSPtr& data) const {
    boost::lock_guard<boost::mutex> lock(dataMutex());
    primitive::DataSPtr& cache = cachedData();
    if (!cache) {
        // Preset bytes need no archive.
        if (!path() || !mReader)
            return QV_FAIL(qv::null, nullptr);
        primitive::Data::Builder builder;
        QV_TRY(mReader->uncompress(path(), *builder.mutable_bytes()));
        cache = builder.finalize();
        if (!cache)
            return QV_FAIL(qv::null, nullptr);
    }
    data = cache;
    return qv::ok;
}

} // namespace zip
