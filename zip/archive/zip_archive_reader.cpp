#include "zip/archive/zip_archive_reader.h"

#include "core/error/qverror.h"
#include "zip/archive/archive_io.h"
#include "zip/archive/zerror.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

const std::size_t kBufferSize = 65536;
const unsigned kReadSize = 0xFFFF;
// Deflate cannot expand data by more than about 1032 to 1.
const std::uint64_t kMaxDeflateRatio = 1032;

// The stored date and time, or not_a_date_time when they are no calendar date.
boost::posix_time::ptime toPtime(const tm_unz& t) {
    const unsigned month = t.tm_mon + 1;
    if (t.tm_year < 1400 || t.tm_year > 9999 || month < 1 || month > 12 || t.tm_mday < 1 ||
        t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return boost::posix_time::ptime();
    const unsigned short year = static_cast<unsigned short>(t.tm_year);
    const unsigned short mon = static_cast<unsigned short>(month);
    if (t.tm_mday > boost::gregorian::gregorian_calendar::end_of_month_day(year, mon))
        return boost::posix_time::ptime();
    return boost::posix_time::ptime(boost::gregorian::date(year, mon, static_cast<unsigned short>(t.tm_mday)),
                                    boost::posix_time::hours(t.tm_hour) + boost::posix_time::minutes(t.tm_min) +
                                        boost::posix_time::seconds(t.tm_sec));
}

// Ends the library's current entry when a read is over, however it ended.
class CurrentEntryGuard {
public:
    explicit CurrentEntryGuard(unzFile handle) : handle_(handle) {}
    ~CurrentEntryGuard() { unzCloseCurrentFile(handle_); }
    CurrentEntryGuard(const CurrentEntryGuard&) = delete;
    CurrentEntryGuard& operator=(const CurrentEntryGuard&) = delete;

private:
    unzFile handle_;
};

class InflateGuard {
public:
    explicit InflateGuard(z_stream& stream) : stream_(stream) {}
    ~InflateGuard() { inflateEnd(&stream_); }
    InflateGuard(const InflateGuard&) = delete;
    InflateGuard& operator=(const InflateGuard&) = delete;

private:
    z_stream& stream_;
};

} // namespace

class ZipArchiveReader::Impl {
public:
    // One entry of the central directory, folders included.
    struct Entry {
        std::string name; // "/" and the stored name
        ZipPathSPtr path;
        std::uint64_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        boost::posix_time::ptime modified;
        unz64_file_pos position{};
    };

    ~Impl() {
        if (handle)
            unzClose(handle);
        detail::closeQuietly(stream);
    }

    bool isOpen() const { return handle || emptyArchive; }
    qv::ECode libraryFailure(int result, const char* function, const char* line);
    qv::ECode scan();
    qv::ECode locate(const ZipPathSPtr& path, const Entry*& entry);
    qv::ECode inflateEntry(const Entry& entry, std::string& bytes);
    qv::ECode copyOut(const Entry& entry, std::uint64_t compressedSize, std::uint32_t& crc, std::string& bytes);
    qv::ECode inflateOut(const Entry& entry, std::uint32_t& crc, std::string& bytes);
    qv::ECode appendChecked(const Entry& entry, const char* data, std::size_t size, std::uint32_t& crc,
                            std::string& bytes);

    std::mutex mutex; // serialises scanning and inflating: the library has one current entry
    Limits limits;
    std::string fileName;
    std::uint64_t fileSize = 0;
    detail::FdStream stream;
    unzFile handle = nullptr;
    bool emptyArchive = false; // open without a handle: the library cannot open it
    bool scanned = false;
    std::vector<Entry> entries; // sorted by name
    std::uint64_t inflated = 0; // declared sizes of every entry inflated so far
};

// Records a failure of a library call. A system error of our own file
// functions is told as such, with its errno text.
qv::ECode ZipArchiveReader::Impl::libraryFailure(int result, const char* function, const char* line) {
    if (result == UNZ_ERRNO && stream.error != 0) {
        const std::string message = qv::withDetails(
            "Cannot read the archive", {{"filename", fileName}, {"error", detail::describeErrno(stream.error)}});
        qv::setError(qv::systemError, function, __FILE__, line, message.c_str());
        return qv::systemError;
    }
    const qv::ECode code = qv::translate_zcode(result);
    qv::setError(code, function, __FILE__, line, detail::zlibMessage(result).c_str());
    return code;
}

#define ZIP_LIBRARY_FAIL(result) libraryFailure((result), __PRETTY_FUNCTION__, QV_LINE_)

qv::ECode ZipArchiveReader::Impl::scan() {
    entries.clear();
    if (emptyArchive) {
        scanned = true;
        return qv::ok;
    }
    unz_global_info64 global;
    int result = unzGetGlobalInfo64(handle, &global);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);

    try {
        std::vector<Entry> found;
        // An archive without entries has no first entry to go to.
        result = global.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(handle);
        std::vector<char> nameBuffer;
        while (result == UNZ_OK) {
            if (found.size() >= limits.maxEntries) {
                const std::string message =
                    qv::withDetails("The archive holds more entries than the limit",
                                    {{"filename", fileName}, {"limit", std::to_string(limits.maxEntries)}});
                return QV_FAIL(qv::invalidDataFormat, message.c_str());
            }
            unz_file_info64 info;
            result = unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            nameBuffer.assign(info.size_filename + 1, '\0');
            result = unzGetCurrentFileInfo64(handle, &info, nameBuffer.data(), nameBuffer.size(), nullptr, 0,
                                             nullptr, 0);
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            const std::string stored(nameBuffer.data(), info.size_filename);
            if (const char* reason = detail::refusedNameReason(stored)) {
                const std::string message = qv::withDetails("The archive holds a refused entry name",
                                                            {{"name", detail::printable(stored)}, {"reason", reason}});
                return QV_FAIL(qv::invalidDataFormat, message.c_str());
            }

            Entry entry;
            entry.name = '/' + stored;
            entry.crc = info.crc;
            entry.compressedSize = info.compressed_size;
            entry.uncompressedSize = info.uncompressed_size;
            entry.modified = toPtime(info.tmu_date);
            result = unzGetFilePos64(handle, &entry.position);
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            found.push_back(std::move(entry));
            result = unzGoToNextFile(handle);
        }
        if (result != UNZ_END_OF_LIST_OF_FILE)
            return ZIP_LIBRARY_FAIL(result);

        std::stable_sort(found.begin(), found.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
        const auto same = std::adjacent_find(found.begin(), found.end(),
                                             [](const Entry& a, const Entry& b) { return a.name == b.name; });
        if (same != found.end()) {
            const std::string message = qv::withDetails("The archive holds the same entry name twice",
                                                        {{"name", detail::printable(same->name.substr(1))}});
            return QV_FAIL(qv::invalidDataFormat, message.c_str());
        }
        for (Entry& entry : found)
            entry.path = ZipPathFactory::create(entry.name);
        entries.swap(found);
    } catch (const std::bad_alloc&) {
        return QV_FAIL(qv::allocationFailed, "Not enough memory to list the archive");
    }
    scanned = true;
    return qv::ok;
}

qv::ECode ZipArchiveReader::Impl::locate(const ZipPathSPtr& path, const Entry*& entry) {
    if (!path || path->value().empty() || path->value()[0] != ZipPath::delimiter())
        return QV_FAIL(qv::inaccessible, nullptr);
    if (!scanned)
        QV_TRY(scan());
    const std::string& name = path->value();
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const Entry& e, const std::string& n) { return e.name < n; });
    if (found == entries.end() || found->name != name)
        return QV_FAIL(qv::endOf, detail::zlibMessage(UNZ_END_OF_LIST_OF_FILE).c_str());
    entry = &*found;
    return qv::ok;
}

// Appends inflated bytes, which must stay within the declared size.
qv::ECode ZipArchiveReader::Impl::appendChecked(const Entry& entry, const char* data, std::size_t size,
                                                std::uint32_t& crc, std::string& bytes) {
    if (size > entry.uncompressedSize - bytes.size()) {
        const std::string message = qv::withDetails(
            "The entry inflates past its declared size",
            {detail::pathDetail(entry.name), {"declared size", std::to_string(entry.uncompressedSize)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    bytes.append(data, size);
    crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
    return qv::ok;
}

// A stored entry: the raw bytes are the content.
qv::ECode ZipArchiveReader::Impl::copyOut(const Entry& entry, std::uint64_t compressedSize, std::uint32_t& crc,
                                          std::string& bytes) {
    if (compressedSize != entry.uncompressedSize) {
        const std::string message =
            qv::withDetails("The stored entry's sizes disagree", {detail::pathDetail(entry.name),
                                                                  {"compressed size", std::to_string(compressedSize)},
                                                                  {"size", std::to_string(entry.uncompressedSize)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const int count = unzReadCurrentFile(handle, buffer.data(), kReadSize);
        if (count < 0)
            return ZIP_LIBRARY_FAIL(count);
        if (count == 0)
            return qv::ok;
        QV_TRY(appendChecked(entry, buffer.data(), static_cast<std::size_t>(count), crc, bytes));
    }
}

// A deflated entry: the raw stream is inflated here, so that output is
// bounded by the declared size and the end of the stream is checked.
qv::ECode ZipArchiveReader::Impl::inflateOut(const Entry& entry, std::uint32_t& crc, std::string& bytes) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    const int init = inflateInit2(&z, -MAX_WBITS);
    if (init == Z_MEM_ERROR)
        return QV_FAIL(
            qv::allocationFailed,
            qv::withDetails("Not enough memory to inflate the entry", {detail::pathDetail(entry.name)}).c_str());
    if (init != Z_OK)
        return QV_FAIL(qv::unexpected,
                       qv::withDetails("Cannot start inflating the entry", {detail::pathDetail(entry.name)}).c_str());
    InflateGuard guard(z);

    std::vector<char> in(kBufferSize);
    std::vector<char> out(kBufferSize);
    for (;;) {
        if (z.avail_in == 0) {
            const int count = unzReadCurrentFile(handle, in.data(), kReadSize);
            if (count < 0)
                return ZIP_LIBRARY_FAIL(count);
            if (count == 0) {
                // The compressed data is over before the stream ended.
                const std::string message =
                    qv::withDetails("The entry's compressed data ends early", {detail::pathDetail(entry.name)});
                return QV_FAIL(qv::invalidDataFormat, message.c_str());
            }
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(count);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = out.size() - z.avail_out;
        if (produced > 0)
            QV_TRY(appendChecked(entry, out.data(), produced, crc, bytes));
        switch (result) {
        case Z_STREAM_END:
            return qv::ok;
        case Z_OK:
            break;
        case Z_BUF_ERROR: // no progress: more input is needed
            if (z.avail_in == 0)
                break;
            return QV_FAIL(
                qv::unexpected,
                qv::withDetails("Inflating the entry made no progress", {detail::pathDetail(entry.name)}).c_str());
        case Z_MEM_ERROR:
            return QV_FAIL(
                qv::allocationFailed,
                qv::withDetails("Not enough memory to inflate the entry", {detail::pathDetail(entry.name)}).c_str());
        default: {
            const std::string message =
                qv::withDetails("The entry's compressed data is damaged",
                                {detail::pathDetail(entry.name), {"reason", z.msg ? z.msg : "unknown"}});
            return QV_FAIL(qv::invalidDataFormat, message.c_str());
        }
        }
    }
}

qv::ECode ZipArchiveReader::Impl::inflateEntry(const Entry& entry, std::string& bytes) {
    int result = unzGoToFilePos64(handle, &entry.position);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);
    unz_file_info64 info;
    result = unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);

    if (info.flag & 1u)
        return QV_FAIL(qv::invalidDataFormat,
                       qv::withDetails("The entry is encrypted", {detail::pathDetail(entry.name)}).c_str());
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        const std::string message =
            qv::withDetails("The entry uses an unsupported compression method",
                            {detail::pathDetail(entry.name), {"method", std::to_string(info.compression_method)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    const std::uint64_t declared = entry.uncompressedSize;
    if (declared > limits.maxEntrySize) {
        const std::string message =
            qv::withDetails("The entry is larger than the limit", {detail::pathDetail(entry.name),
                                                                   {"size", std::to_string(declared)},
                                                                   {"limit", std::to_string(limits.maxEntrySize)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    if (declared > limits.maxTotalSize || inflated > limits.maxTotalSize - declared) {
        const std::string message =
            qv::withDetails("The archive inflates to more than the limit",
                            {detail::pathDetail(entry.name), {"limit", std::to_string(limits.maxTotalSize)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }

    int method = 0;
    int level = 0;
    result = unzOpenCurrentFile2(handle, &method, &level, 1);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);
    CurrentEntryGuard current(handle);
    const std::uint64_t compressed = info.compressed_size;
    const std::uint64_t dataStart = unzGetCurrentFileZStreamPos64(handle);
    if (dataStart > fileSize || compressed > fileSize - dataStart) {
        const std::string message =
            qv::withDetails("The entry's data runs past the end of the archive", {detail::pathDetail(entry.name)});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    inflated += declared;

    // Never more than the bytes present could give.
    const std::uint64_t bound = info.compression_method == 0 ? compressed
                                : compressed > (UINT64_MAX - 64) / kMaxDeflateRatio
                                    ? declared
                                    : compressed * kMaxDeflateRatio + 64;
    bytes.reserve(static_cast<std::size_t>(std::min(declared, bound)));

    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    if (info.compression_method == 0 || (compressed == 0 && declared == 0))
        QV_TRY(copyOut(entry, compressed, crc, bytes));
    else
        QV_TRY(inflateOut(entry, crc, bytes));

    if (bytes.size() != declared) {
        const std::string message =
            qv::withDetails("The entry is shorter than its declared size", {detail::pathDetail(entry.name),
                                                                            {"declared size", std::to_string(declared)},
                                                                            {"size", std::to_string(bytes.size())}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    if (crc != entry.crc) {
        char stored[24];
        char computed[24];
        std::snprintf(stored, sizeof stored, "%08llx", static_cast<unsigned long long>(entry.crc));
        std::snprintf(computed, sizeof computed, "%08x", static_cast<unsigned>(crc));
        const std::string message =
            qv::withDetails("The entry's CRC-32 does not match its content",
                            {detail::pathDetail(entry.name), {"stored", stored}, {"computed", computed}});
        return QV_FAIL(qv::deserializationFailed, message.c_str());
    }
    return qv::ok;
}

ZipArchiveReader::ZipArchiveReader() : mImpl(new Impl) {}

ZipArchiveReader::~ZipArchiveReader() = default;

void ZipArchiveReader::setLimits(const Limits& limits) { mImpl->limits = limits; }

const ZipArchiveReader::Limits& ZipArchiveReader::limits() const { return mImpl->limits; }

qv::ECode ZipArchiveReader::open(const primitive::LocalPathSPtr& file) {
    assert(file && "open needs a path");
    if (!file)
        return QV_FAIL(qv::null, nullptr);
    Impl& impl = *mImpl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.isOpen()) {
        const std::string message =
            qv::withDetails("The reader already holds an archive", {{"filename", impl.fileName}});
        return QV_FAIL(qv::alreadyExists, message.c_str());
    }
    const std::string& name = file->value();
    const std::string notValid = qv::withDetails("The file either doesn't exist or is not valid", {{"filename", name}});

    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QV_FAIL(qv::inaccessible, notValid.c_str());
    impl.stream = detail::FdStream();
    impl.stream.fd = fd;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, notValid.c_str());
    }
    if (!S_ISREG(info.st_mode)) {
        detail::closeQuietly(impl.stream);
        const std::string message = qv::withDetails("The file is not a regular file", {{"filename", name}});
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    zlib_filefunc64_def functions;
    detail::fillFdFileFunctions(functions);
    // The library does not find an end record at offset 0.
    impl.emptyArchive = detail::isEmptyArchive(fd, static_cast<std::uint64_t>(info.st_size));
    if (!impl.emptyArchive)
        impl.handle = unzOpen2_64(&impl.stream, &functions);
    if (!impl.isOpen()) {
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, notValid.c_str());
    }
    impl.fileName = name;
    impl.fileSize = static_cast<std::uint64_t>(info.st_size);
    impl.scanned = false;
    impl.entries.clear();
    return qv::ok;
}

qv::ECode ZipArchiveReader::getZipFiles(std::vector<Files>& files) {
    files.clear();
    Impl& impl = *mImpl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (!impl.isOpen())
        return QV_FAIL(qv::notInitialized, "No archive is open");
    impl.stream.error = 0;
    if (!impl.scanned)
        QV_TRY_MSG(impl.scan(), qv::withDetails("Cannot list the archive", {{"filename", impl.fileName}}).c_str());
    try {
        for (const Impl::Entry& entry : impl.entries) {
            if (entry.path->isDirectory())
                continue;
            Files record;
            record.path = entry.path;
            record.crc = entry.crc;
            record.compressedSize = entry.compressedSize;
            record.uncompressedSize = entry.uncompressedSize;
            record.modified = entry.modified;
            files.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        files.clear();
        return QV_FAIL(qv::allocationFailed, "Not enough memory to list the archive");
    }
    return qv::ok;
}

qv::ECode ZipArchiveReader::uncompress(const ZipPathSPtr& path, std::string& bytes) {
    Impl& impl = *mImpl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    bytes.clear();
    if (!impl.isOpen())
        return QV_FAIL(qv::notInitialized, "No archive is open");
    impl.stream.error = 0;

    const Impl::Entry* entry = nullptr;
    const qv::ECode located = impl.locate(path, entry);
    if (located == qv::endOf) {
        QV_CONTEXT(qv::withDetails("No such entry in the archive", {detail::pathDetail(path->value())}).c_str());
        return located;
    }
    QV_TRY(located);

    qv::ECode code = qv::ok;
    try {
        code = impl.inflateEntry(*entry, bytes);
    } catch (const std::bad_alloc&) {
        code = QV_FAIL(
            qv::allocationFailed,
            qv::withDetails("Not enough memory to inflate the entry", {detail::pathDetail(entry->name)}).c_str());
    } catch (const std::length_error&) {
        code = QV_FAIL(
            qv::allocationFailed,
            qv::withDetails("Not enough memory to inflate the entry", {detail::pathDetail(entry->name)}).c_str());
    }
    if (qv::isError(code)) {
        std::string().swap(bytes); // no partial content, and its memory back
        QV_CONTEXT(qv::withDetails("Cannot read the entry", {detail::pathDetail(entry->name)}).c_str());
    }
    return code;
}

qv::ECode ZipArchiveReader::close() {
    Impl& impl = *mImpl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (!impl.isOpen())
        return qv::ok;
    impl.stream.error = 0;
    const int result = impl.handle ? unzClose(impl.handle) : UNZ_OK;
    impl.handle = nullptr;
    impl.emptyArchive = false;
    detail::closeQuietly(impl.stream);
    impl.scanned = false;
    impl.entries.clear();
    if (result != UNZ_OK)
        return impl.ZIP_LIBRARY_FAIL(result);
    return qv::ok;
}

bool compareFiles(const ZipArchiveReader::Files& a, const ZipArchiveReader::Files& b) {
    // std::string compares its bytes as unsigned char; a prefix sorts first.
    return a.path->value() < b.path->value();
}

} // namespace zip
