#include "zip/archive/zip_archive_writer.h"

#include "core/error/qverror.h"
#include "zip/archive/archive_io.h"
#include "zip/archive/zerror.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>
#include <minizip/zip.h>
#include <zlib.h>

#include <cassert>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

// Years a stored date can hold.
const int kFirstYear = 1980;
const int kLastYear = 2107;

} // namespace

class ZipArchiveWriter::Impl {
public:
    ~Impl() {
        if (handle)
            zipClose(handle, nullptr);
        detail::closeQuietly(stream);
    }

    qv::ECode libraryFailure(int result, const char* function, const char* line);
    qv::ECode writeFailure(const char* function, const char* line);
    qv::ECode addLocked(const ZipPathSPtr& path, boost::posix_time::ptime time, const std::string& bytes);

    std::mutex mutex; // serialises add
    std::string fileName;
    detail::FdStream stream;
    zipFile handle = nullptr;
    bool broken = false;          // a write failed: the archive cannot be completed
    std::set<std::string> names;  // stored names added so far
};

// Records a failure of a library call; after it the archive is incomplete.
qv::ECode ZipArchiveWriter::Impl::libraryFailure(int result, const char* function, const char* line) {
    broken = true;
    const qv::ECode code = qv::translate_zcode(result);
    qv::setError(code, function, __FILE__, line, detail::zlibMessage(result).c_str());
    return code;
}

// A write of our file functions failed; the library was not told.
qv::ECode ZipArchiveWriter::Impl::writeFailure(const char* function, const char* line) {
    broken = true;
    const std::string message = qv::withDetails(
        "Cannot write the archive", {{"filename", fileName}, {"error", detail::describeErrno(stream.error)}});
    qv::setError(qv::systemError, function, __FILE__, line, message.c_str());
    return qv::systemError;
}

#define ZIP_LIBRARY_FAIL(result) libraryFailure((result), __PRETTY_FUNCTION__, QV_LINE_)
// After each library call: a failed write first, then the call's result.
#define ZIP_CHECK(result)                                              \
    do {                                                               \
        const int zipResult_ = (result);                               \
        if (stream.error != 0)                                         \
            return writeFailure(__PRETTY_FUNCTION__, QV_LINE_);        \
        if (zipResult_ != ZIP_OK)                                      \
            return ZIP_LIBRARY_FAIL(zipResult_);                       \
    } while (0)

qv::ECode ZipArchiveWriter::Impl::addLocked(const ZipPathSPtr& path, boost::posix_time::ptime time,
                                            const std::string& bytes) {
    if (!path || path->value().empty() || path->value()[0] != ZipPath::delimiter())
        return QV_FAIL(qv::inaccessible, nullptr);
    if (!handle)
        return QV_FAIL(qv::notInitialized, "No archive is open");
    if (broken) {
        const std::string message =
            qv::withDetails("The archive is incomplete after an earlier failure", {{"filename", fileName}});
        return QV_FAIL(qv::systemError, message.c_str());
    }
    const std::string& text = path->value();
    const std::string name = text.substr(1);
    if (const char* reason = detail::refusedNameReason(name)) {
        const std::string message =
            qv::withDetails("Refused entry name", {detail::pathDetail(text), {"reason", reason}});
        return QV_FAIL(qv::invalidArgument, message.c_str());
    }
    if (path->isDirectory())
        return QV_FAIL(qv::invalidArgument,
                       qv::withDetails("An entry cannot be a folder", {detail::pathDetail(text)}).c_str());
    if (bytes.size() >= 0xFFFFFFFFull)
        return QV_FAIL(qv::invalidArgument,
                       qv::withDetails("The entry is too large for the archive", {detail::pathDetail(text)}).c_str());
    if (time.is_special() || time.date().year() < kFirstYear || time.date().year() > kLastYear) {
        const std::string message =
            qv::withDetails("The entry time cannot be stored in an archive",
                            {detail::pathDetail(text), {"time", boost::posix_time::to_simple_string(time)}});
        return QV_FAIL(qv::invalidArgument, message.c_str());
    }
    if (names.count(name) != 0)
        return QV_FAIL(qv::alreadyExists,
                       qv::withDetails("The archive already holds the entry", {detail::pathDetail(text)}).c_str());

    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    const boost::gregorian::date day = time.date();
    const boost::posix_time::time_duration clock = time.time_of_day();
    info.tmz_date.tm_sec = static_cast<uInt>(clock.seconds());
    info.tmz_date.tm_min = static_cast<uInt>(clock.minutes());
    info.tmz_date.tm_hour = static_cast<uInt>(clock.hours());
    info.tmz_date.tm_mday = day.day();
    info.tmz_date.tm_mon = day.month() - 1;
    info.tmz_date.tm_year = day.year() - 1900;
    info.dosDate = 0; // the library packs the fields

    ZIP_CHECK(zipOpenNewFileInZip(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION));
    names.insert(name);
    ZIP_CHECK(zipWriteInFileInZip(handle, bytes.data(), static_cast<unsigned>(bytes.size())));
    ZIP_CHECK(zipCloseFileInZip(handle));
    return qv::ok;
}

const boost::posix_time::ptime& ZipArchiveWriter::theFixedEntryTime() {
    static const boost::posix_time::ptime time(boost::gregorian::date(kFirstYear, 1, 1));
    return time;
}

ZipArchiveWriter::ZipArchiveWriter() : mImpl(new Impl) {}

ZipArchiveWriter::~ZipArchiveWriter() = default;

qv::ECode ZipArchiveWriter::open(const primitive::LocalPathSPtr& file) {
    assert(file && "open needs a path");
    if (!file)
        return QV_FAIL(qv::null, nullptr);
    Impl& impl = *mImpl;
    if (impl.handle) {
        const std::string message =
            qv::withDetails("The writer already holds an archive", {{"filename", impl.fileName}});
        return QV_FAIL(qv::alreadyExists, message.c_str());
    }
    const std::string& name = file->value();
    // "error opening file" with the path and, when known, the reason.
    const auto failed = [&name](const char* error) {
        return error ? qv::withDetails("error opening file", {{"filepath->value()", name}, {"error", error}})
                     : qv::withDetails("error opening file", {{"filepath->value()", name}});
    };

    // A link is not followed; a FIFO without a reader fails at once.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const std::string message = failed(detail::describeErrno(errno).c_str());
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    impl.stream = detail::FdStream();
    impl.stream.fd = fd;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        detail::closeQuietly(impl.stream);
        const std::string message = failed("not a regular file");
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    // Truncated only now that it is known to be a regular file.
    if (::ftruncate(fd, 0) != 0) {
        const std::string message = failed(detail::describeErrno(errno).c_str());
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    zlib_filefunc64_def functions;
    detail::fillFdFileFunctions(functions);
    impl.handle = zipOpen2_64(&impl.stream, APPEND_STATUS_CREATE, nullptr, &functions);
    if (!impl.handle) {
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, failed(nullptr).c_str());
    }
    impl.fileName = name;
    impl.broken = false;
    impl.names.clear();
    return qv::ok;
}

qv::ECode ZipArchiveWriter::add(const ZipPathSPtr& path, boost::posix_time::ptime time, const std::string& bytes) {
    Impl& impl = *mImpl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    try {
        QV_TRY(impl.addLocked(path, time, bytes));
    } catch (const std::bad_alloc&) {
        impl.broken = true;
        return QV_FAIL(qv::allocationFailed, "Not enough memory to add an entry");
    }
    return qv::ok;
}

qv::ECode ZipArchiveWriter::add(const ZipPathSPtr& path, const std::string& bytes) {
    QV_TRY(add(path, theFixedEntryTime(), bytes));
    return qv::ok;
}

qv::ECode ZipArchiveWriter::close() {
    Impl& impl = *mImpl;
    if (!impl.handle)
        return qv::ok;
    const int result = zipClose(impl.handle, nullptr);
    impl.handle = nullptr;
    detail::closeQuietly(impl.stream);
    if (impl.stream.error != 0)
        return impl.writeFailure(__PRETTY_FUNCTION__, QV_LINE_);
    if (result != ZIP_OK)
        return impl.ZIP_LIBRARY_FAIL(result);
    if (impl.broken) {
        const std::string message =
            qv::withDetails("The archive is incomplete after an earlier failure", {{"filename", impl.fileName}});
        return QV_FAIL(qv::systemError, message.c_str());
    }
    return qv::ok;
}

} // namespace zip
