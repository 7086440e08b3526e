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
// The library reads headers a few bytes at a time, through a window of
// this size: local headers are read one entry at a time, in any order.
const std::size_t kWindowSize = 4096;
// The directory is read in order, through a window of this size.
const std::size_t kDirectoryWindowSize = 65536;
// Entry data up to this size is read through the window.
const std::uint64_t kHeldDataSize = kWindowSize / 2;
// How far from the entry located last the next one is looked for first.
const std::size_t kNearby = 4;
// Deflate cannot expand data by more than about 1032 to 1.
const std::uint64_t kMaxDeflateRatio = 1032;

std::string pathMessage(const char* text, const std::string& path) {
    return qv::withDetails(text, {detail::pathDetail(path)});
}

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

// Ends the library's current entry however the step ends.
class CurrentEntryGuard {
public:
    explicit CurrentEntryGuard(unzFile handle) : handle_(handle) {}
    ~CurrentEntryGuard() { unzCloseCurrentFile(handle_); }
    CurrentEntryGuard(const CurrentEntryGuard&) = delete;
    CurrentEntryGuard& operator=(const CurrentEntryGuard&) = delete;

private:
    unzFile handle_;
};

// A descriptor shared by the reader and the entry streams it opened.
class SharedFile {
public:
    explicit SharedFile(int fd) : fd_(fd) {}
    ~SharedFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    int fd() const { return fd_; }

private:
    const int fd_;
};
typedef std::shared_ptr<const SharedFile> SharedFileSPtr;

// Where an entry's data is, once its local header was checked.
struct DataSpan {
    ZipPathSPtr path; // "/" and the stored name
    const std::string& name() const { return path->value(); }
    std::uint64_t start = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool stored = false; // no compression: the data is the content
    // A small entry's stored data, read with its local header.
    bool held = false;
    std::string data;
};

qv::ECode readFailure(const std::string& name, int error) {
    const std::string message = qv::withDetails(
        "Cannot read the archive", {detail::pathDetail(name), {"error", detail::describeErrno(error)}});
    return QV_FAIL(qv::systemError, message.c_str());
}

// The content of one entry, inflated block by block from its own reads of
// the shared descriptor; the size and CRC-32 are checked at the end.
class EntryStream : public primitive::ByteReader {
public:
    EntryStream(const SharedFileSPtr& file, const DataSpan& span) : file_(file), span_(span) {
        std::memset(&z_, 0, sizeof z_);
    }
    ~EntryStream() override {
        if (inflating_)
            inflateEnd(&z_);
    }
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    qv::ECode start();
    qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) override;
    bool knownSize(std::uint64_t& size) const override {
        size = span_.size - produced_;
        return true;
    }
    // What a whole read may be given room for: never more than the bytes
    // present could give.
    std::uint64_t reserveHint() const {
        const std::uint64_t bound = span_.stored ? span_.compressedSize
                                    : span_.compressedSize > (UINT64_MAX - 64) / kMaxDeflateRatio
                                        ? span_.size
                                        : span_.compressedSize * kMaxDeflateRatio + 64;
        return std::min(span_.size, bound);
    }

private:
    qv::ECode readCompressed(char* buffer, std::size_t capacity, std::size_t& got);
    qv::ECode account(const char* data, std::size_t size);
    qv::ECode finish();

    const SharedFileSPtr file_;
    const DataSpan span_;
    z_stream z_;
    bool inflating_ = false;
    bool ended_ = false;
    std::vector<char> in_;
    std::uint64_t consumed_ = 0; // compressed bytes read
    std::uint64_t produced_ = 0; // content bytes given out
    std::uint32_t crc_ = 0;
};

qv::ECode EntryStream::start() {
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    if (span_.stored) {
        if (span_.compressedSize != span_.size) {
            const std::string message = qv::withDetails("The stored entry's sizes disagree",
                                                        {detail::pathDetail(span_.name()),
                                                         {"compressed size", std::to_string(span_.compressedSize)},
                                                         {"size", std::to_string(span_.size)}});
            return QV_FAIL(qv::invalidDataFormat, message.c_str());
        }
        return qv::ok;
    }
    in_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, span_.compressedSize + 1)));
    const int init = inflateInit2(&z_, -MAX_WBITS);
    if (init == Z_MEM_ERROR)
        return QV_FAIL(qv::allocationFailed, pathMessage("Not enough memory to inflate the entry", span_.name()).c_str());
    if (init != Z_OK)
        return QV_FAIL(qv::unexpected, pathMessage("Cannot start inflating the entry", span_.name()).c_str());
    inflating_ = true;
    return qv::ok;
}

qv::ECode EntryStream::readCompressed(char* buffer, std::size_t capacity, std::size_t& got) {
    const std::uint64_t left = span_.compressedSize - consumed_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left));
    if (span_.held) {
        std::memcpy(buffer, span_.data.data() + consumed_, want);
        got = want;
        consumed_ += got;
        return qv::ok;
    }
    const long long n = detail::preadFully(file_->fd(), buffer, want, span_.start + consumed_);
    if (n < 0)
        return readFailure(span_.name(), errno);
    got = static_cast<std::size_t>(n);
    consumed_ += got;
    return qv::ok;
}

// Bytes given out must stay within the declared size.
qv::ECode EntryStream::account(const char* data, std::size_t size) {
    if (size > span_.size - produced_) {
        const std::string message =
            qv::withDetails("The entry inflates past its declared size",
                            {detail::pathDetail(span_.name()), {"declared size", std::to_string(span_.size)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    produced_ += size;
    crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
    return qv::ok;
}

qv::ECode EntryStream::finish() {
    ended_ = true;
    if (produced_ != span_.size) {
        const std::string message = qv::withDetails("The entry is shorter than its declared size",
                                                    {detail::pathDetail(span_.name()),
                                                     {"declared size", std::to_string(span_.size)},
                                                     {"size", std::to_string(produced_)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    if (crc_ != span_.crc) {
        char stored[16];
        char computed[16];
        std::snprintf(stored, sizeof stored, "%08x", static_cast<unsigned>(span_.crc));
        std::snprintf(computed, sizeof computed, "%08x", static_cast<unsigned>(crc_));
        const std::string message =
            qv::withDetails("The entry's CRC-32 does not match its content",
                            {detail::pathDetail(span_.name()), {"stored", stored}, {"computed", computed}});
        return QV_FAIL(qv::deserializationFailed, message.c_str());
    }
    return qv::ok;
}

qv::ECode EntryStream::read(char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    while (got < capacity && !ended_) {
        if (span_.stored) {
            std::size_t n = 0;
            QV_TRY(readCompressed(buffer + got, capacity - got, n));
            if (n == 0) {
                QV_TRY(finish());
                break;
            }
            QV_TRY(account(buffer + got, n));
            got += n;
            continue;
        }
        if (z_.avail_in == 0) {
            std::size_t n = 0;
            QV_TRY(readCompressed(in_.data(), in_.size(), n));
            if (n == 0) {
                // The compressed data is over before the stream ended.
                return QV_FAIL(qv::invalidDataFormat,
                               pathMessage("The entry's compressed data ends early", span_.name()).c_str());
            }
            z_.next_in = reinterpret_cast<Bytef*>(in_.data());
            z_.avail_in = static_cast<uInt>(n);
        }
        const std::size_t room = std::min<std::size_t>(capacity - got, 1u << 30);
        z_.next_out = reinterpret_cast<Bytef*>(buffer + got);
        z_.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z_, Z_NO_FLUSH);
        const std::size_t produced = room - z_.avail_out;
        if (produced > 0) {
            QV_TRY(account(buffer + got, produced));
            got += produced;
        }
        switch (result) {
        case Z_STREAM_END:
            QV_TRY(finish());
            break;
        case Z_OK:
            break;
        case Z_BUF_ERROR: // no progress: more input is needed
            if (z_.avail_in == 0)
                break;
            return QV_FAIL(qv::unexpected, pathMessage("Inflating the entry made no progress", span_.name()).c_str());
        case Z_MEM_ERROR:
            return QV_FAIL(qv::allocationFailed,
                           pathMessage("Not enough memory to inflate the entry", span_.name()).c_str());
        default: {
            const std::string message =
                qv::withDetails("The entry's compressed data is damaged",
                                {detail::pathDetail(span_.name()), {"reason", z_.msg ? z_.msg : "unknown"}});
            return QV_FAIL(qv::invalidDataFormat, message.c_str());
        }
        }
    }
    return qv::ok;
}

} // namespace

bool InflationBudget::fits(std::uint64_t size) const {
    const std::uint64_t used = used_.load();
    return size <= limit_ && used <= limit_ - size;
}

bool InflationBudget::take(std::uint64_t size) {
    std::uint64_t used = used_.load();
    do {
        if (size > limit_ || used > limit_ - size)
            return false;
    } while (!used_.compare_exchange_weak(used, used + size));
    return true;
}

class ZipArchiveReader::Impl {
public:
    // One entry of the central directory, folders included.
    struct Entry {
        ZipPathSPtr path; // "/" and the stored name
        const std::string& name() const { return path->value(); }
        std::uint64_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        boost::posix_time::ptime modified;
        unz64_file_pos position{};
        unsigned long flag = 0;
        unsigned long method = 0;
        std::uint64_t dataStart = 0; // known once the local header was checked
        bool checked = false;
    };

    ~Impl() {
        if (handle)
            unzClose(handle);
        detail::closeQuietly(stream);
    }

    bool isOpen() const { return handle || emptyArchive; }
    qv::ECode libraryFailure(int result, const char* function, const char* line);
    qv::ECode scan();
    qv::ECode locate(const ZipPathSPtr& path, Entry*& entry);
    qv::ECode checkLocalHeader(Entry& entry);
    qv::ECode findData(const ZipPathSPtr& path, DataSpan& span, bool inflating);
    qv::ECode checkEntry(Entry& entry, bool inflating);
    qv::ECode openStream(const ZipPathSPtr& path, std::unique_ptr<EntryStream>& stream);

    std::mutex mutex; // serialises the library's calls: it has one current entry
    Limits limits;
    InflationBudgetSPtr budget = std::make_shared<InflationBudget>(theDefaultMaxTotalSize);
    SharedPathsSPtr paths; // null: each path is the reader's own
    std::string fileName;
    std::uint64_t fileSize = 0;
    detail::FdStream stream;
    SharedFileSPtr file; // what the entry streams read
    unzFile handle = nullptr;
    bool emptyArchive = false; // open without a handle: the library cannot open it
    detail::DirectoryRecord directory; // as the end records declare it
    bool scanned = false;
    std::vector<Entry> entries; // sorted by name
    std::size_t lastLocated = 0; // entries are mostly asked for in order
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

    // The count is the end records' (the Zip64 one's where there is one);
    // the directory must hold that many entries and end where they say. The
    // library takes a count of 65,535 for an unknown one and would read on
    // past the directory: the entries are counted here.
    const std::uint64_t count = global.number_entry;
    if (count > limits.maxEntries) {
        const std::string message = qv::withDetails("The archive holds more entries than the limit",
                                                    {{"filename", fileName}, {"limit", std::to_string(limits.maxEntries)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    const std::string mismatch = qv::withDetails("The archive's central directory does not match its end records",
                                                 {{"filename", fileName}, {"entries", std::to_string(count)}});
    if (!directory.found || directory.entries != count || directory.size > fileSize ||
        count > directory.size / detail::kDirectoryHeaderSize || directory.offset > UINT64_MAX - directory.size)
        return QV_FAIL(qv::invalidDataFormat, mismatch.c_str());
    const std::uint64_t directoryEnd = directory.offset + directory.size;
    detail::enableDirectoryWindow(stream, directory.offset, directoryEnd, kDirectoryWindowSize);

    try {
        std::vector<Entry> found;
        // The count is bounded above by the limit and by the directory's size.
        found.reserve(static_cast<std::size_t>(count));
        // Where the directory holds no more entries: its end for a whole one.
        std::uint64_t next = directory.offset;
        // An archive without entries has no first entry to go to.
        result = count == 0 ? UNZ_OK : unzGoToFirstFile(handle);
        // Stored names are at most 65,535 bytes long.
        std::vector<char> nameBuffer(0x10000 + 1);
        std::string text; // "/" and the stored name
        for (std::uint64_t i = 0; i < count; ++i) {
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            unz_file_info64 info;
            result = unzGetCurrentFileInfo64(handle, &info, nameBuffer.data(), nameBuffer.size(), nullptr, 0,
                                             nullptr, 0);
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            text.assign(1, ZipPath::delimiter());
            text.append(nameBuffer.data(), std::min<std::size_t>(info.size_filename, 0x10000));
            const std::string_view stored = std::string_view(text).substr(1);
            if (const char* reason = detail::refusedNameReason(stored)) {
                const std::string message = qv::withDetails("The archive holds a refused entry name",
                                                            {{"name", detail::printable(stored)}, {"reason", reason}});
                return QV_FAIL(qv::invalidDataFormat, message.c_str());
            }

            Entry entry;
            entry.path = paths ? paths->path(text) : ZipPathFactory::create(text);
            entry.crc = info.crc;
            entry.compressedSize = info.compressed_size;
            entry.uncompressedSize = info.uncompressed_size;
            entry.modified = toPtime(info.tmu_date);
            entry.flag = info.flag;
            entry.method = info.compression_method;
            result = unzGetFilePos64(handle, &entry.position);
            if (result != UNZ_OK)
                return ZIP_LIBRARY_FAIL(result);
            next = entry.position.pos_in_zip_directory + detail::kDirectoryHeaderSize + info.size_filename +
                   info.size_file_extra + info.size_file_comment;
            found.push_back(std::move(entry));
            if (i + 1 < count)
                result = unzGoToNextFile(handle);
        }
        if (next != directoryEnd)
            return QV_FAIL(qv::invalidDataFormat, mismatch.c_str());

        std::stable_sort(found.begin(), found.end(),
                         [](const Entry& a, const Entry& b) { return a.name() < b.name(); });
        const auto same = std::adjacent_find(found.begin(), found.end(),
                                             [](const Entry& a, const Entry& b) { return a.name() == b.name(); });
        if (same != found.end()) {
            const std::string message = qv::withDetails("The archive holds the same entry name twice",
                                                        {{"name", detail::printable(same->name().substr(1))}});
            return QV_FAIL(qv::invalidDataFormat, message.c_str());
        }
        entries.swap(found);
    } catch (const std::bad_alloc&) {
        return QV_FAIL(qv::allocationFailed, "Not enough memory to list the archive");
    }
    // Listed: the end records are read no more.
    std::string().swap(stream.pinned);
    scanned = true;
    return qv::ok;
}

qv::ECode ZipArchiveReader::Impl::locate(const ZipPathSPtr& path, Entry*& entry) {
    if (!path || path->value().empty() || path->value()[0] != ZipPath::delimiter())
        return QV_FAIL(qv::inaccessible, nullptr);
    if (!scanned)
        QV_TRY_MSG(scan(), qv::withDetails("Cannot list the archive", {{"filename", fileName}}).c_str());
    // The path an entry was listed with is that entry's.
    const std::size_t from = lastLocated > kNearby ? lastLocated - kNearby : 0;
    for (std::size_t i = from; i < entries.size() && i <= lastLocated + kNearby; ++i) {
        if (entries[i].path == path) {
            lastLocated = i;
            entry = &entries[i];
            return qv::ok;
        }
    }
    const std::string& name = path->value();
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const Entry& e, const std::string& n) { return e.name() < n; });
    if (found == entries.end() || found->name() != name)
        return QV_FAIL(qv::endOf, detail::zlibMessage(UNZ_END_OF_LIST_OF_FILE).c_str());
    lastLocated = static_cast<std::size_t>(found - entries.begin());
    entry = &*found;
    return qv::ok;
}

// Has the library check the local header against the directory, and checks
// the name it stores, which the library does not: another name there would
// show other readers another entry. Finds where the data starts.
qv::ECode ZipArchiveReader::Impl::checkLocalHeader(Entry& entry) {
    if (entry.checked)
        return qv::ok;
    int result = unzGoToFilePos64(handle, &entry.position);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);
    int method = 0;
    int level = 0;
    result = unzOpenCurrentFile2(handle, &method, &level, 1);
    if (result != UNZ_OK)
        return ZIP_LIBRARY_FAIL(result);
    CurrentEntryGuard current(handle);
    const std::uint64_t dataStart = unzGetCurrentFileZStreamPos64(handle);
    const int extraLength = unzGetLocalExtrafield(handle, nullptr, 0);
    if (extraLength < 0)
        return ZIP_LIBRARY_FAIL(extraLength);
    // The library has checked that the local name has the directory's length.
    const std::size_t nameLength = entry.name().size() - 1;
    const std::uint64_t before = static_cast<std::uint64_t>(extraLength) + nameLength;
    if (dataStart < before)
        return QV_FAIL(qv::invalidDataFormat, pathMessage("The entry's local header is damaged", entry.name()).c_str());
    std::string local(nameLength, '\0');
    if (detail::readThrough(stream, dataStart - before, &local[0], nameLength) != nameLength) {
        if (stream.error != 0)
            return readFailure(entry.name(), stream.error);
        return QV_FAIL(qv::invalidDataFormat, pathMessage("The entry's local header is damaged", entry.name()).c_str());
    }
    if (local.compare(0, std::string::npos, entry.name(), 1, std::string::npos) != 0) {
        const std::string message =
            qv::withDetails("The entry's local header names another entry",
                            {{"name", detail::printable(entry.name().substr(1))}, {"local name", detail::printable(local)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    if (dataStart > fileSize || entry.compressedSize > fileSize - dataStart)
        return QV_FAIL(qv::invalidDataFormat,
                       pathMessage("The entry's data runs past the end of the archive", entry.name()).c_str());
    entry.dataStart = dataStart;
    entry.checked = true;
    return qv::ok;
}

// Locates the entry, checks what can be checked before its data is read and,
// when it is to be inflated, counts it against the budget.
qv::ECode ZipArchiveReader::Impl::findData(const ZipPathSPtr& path, DataSpan& span, bool inflating) {
    if (!isOpen())
        return QV_FAIL(qv::notInitialized, "No archive is open");
    stream.error = 0;
    Entry* entry = nullptr;
    const qv::ECode located = locate(path, entry);
    if (located == qv::endOf) {
        QV_CONTEXT(pathMessage("No such entry in the archive", path->value()).c_str());
        return located;
    }
    QV_TRY(located);
    QV_TRY_MSG(checkEntry(*entry, inflating), pathMessage("Cannot read the entry", entry->name()).c_str());

    span.path = entry->path;
    span.start = entry->dataStart;
    span.compressedSize = entry->compressedSize;
    span.size = entry->uncompressedSize;
    span.crc = static_cast<std::uint32_t>(entry->crc);
    // An empty deflated entry may hold no data at all.
    span.stored = entry->method == 0 || (entry->compressedSize == 0 && entry->uncompressedSize == 0);
    // A small entry's data is read through the window that read its local
    // header, which mostly holds it, and the entries after it, already.
    if (span.compressedSize <= kHeldDataSize) {
        span.data.resize(static_cast<std::size_t>(span.compressedSize));
        span.held = span.data.empty() ||
                    detail::readThrough(stream, span.start, &span.data[0], span.data.size()) == span.data.size();
        if (!span.held) {
            // Read again, and any failure told, where the data is read.
            span.data.clear();
            stream.error = 0;
        }
    }
    return qv::ok;
}

qv::ECode ZipArchiveReader::Impl::checkEntry(Entry& entry, bool inflating) {
    if (entry.flag & 1u)
        return QV_FAIL(qv::invalidDataFormat, pathMessage("The entry is encrypted", entry.name()).c_str());
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        const std::string message =
            qv::withDetails("The entry uses an unsupported compression method",
                            {detail::pathDetail(entry.name()), {"method", std::to_string(entry.method)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    const std::uint64_t declared = entry.uncompressedSize;
    if (inflating && declared > limits.maxEntrySize) {
        const std::string message = qv::withDetails("The entry is larger than the limit",
                                                    {detail::pathDetail(entry.name()),
                                                     {"size", std::to_string(declared)},
                                                     {"limit", std::to_string(limits.maxEntrySize)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    const auto overBudget = [&]() {
        const std::string message = qv::withDetails(
            "The archive inflates to more than the limit",
            {detail::pathDetail(entry.name()), {"limit", std::to_string(budget->limit())}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    };
    if (inflating && !budget->fits(declared))
        return overBudget();
    QV_TRY(checkLocalHeader(entry));
    if (inflating && !budget->take(declared))
        return overBudget();
    return qv::ok;
}

const std::uint64_t ZipArchiveReader::theDefaultMaxEntrySize;
const std::uint64_t ZipArchiveReader::theDefaultMaxTotalSize;
const std::uint64_t ZipArchiveReader::theDefaultMaxEntries;

ZipArchiveReader::ZipArchiveReader() : impl_(new Impl) {}

ZipArchiveReader::~ZipArchiveReader() = default;

void ZipArchiveReader::setLimits(const Limits& limits) {
    impl_->limits = limits;
    impl_->budget = std::make_shared<InflationBudget>(limits.maxTotalSize);
}

const ZipArchiveReader::Limits& ZipArchiveReader::limits() const { return impl_->limits; }

void ZipArchiveReader::shareBudget(const InflationBudgetSPtr& budget) {
    assert(budget && "a shared budget is needed");
    if (budget)
        impl_->budget = budget;
}

void ZipArchiveReader::sharePaths(const SharedPathsSPtr& paths) { impl_->paths = paths; }

qv::ECode ZipArchiveReader::open(const primitive::LocalPathSPtr& file) {
    assert(file && "open needs a path");
    if (!file)
        return QV_FAIL(qv::null, "no path for the zip file to read");
    Impl& impl = *impl_;
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.isOpen()) {
        const std::string message = qv::withDetails("The reader already holds an archive", {{"filename", impl.fileName}});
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
    const int shared = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (shared < 0) {
        detail::closeQuietly(impl.stream);
        const std::string message = qv::withDetails("The file either doesn't exist or is not valid",
                                                    {{"filename", name}, {"error", detail::describeErrno(errno)}});
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    impl.file = std::make_shared<const SharedFile>(shared);

    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    detail::enableReadWindow(impl.stream, kWindowSize);
    zlib_filefunc64_def functions;
    detail::fillFdFileFunctions(functions);
    // The library does not find an end record at offset 0. Only the tail
    // is kept: the directory is read through a window of its own.
    impl.directory = detail::DirectoryRecord();
    impl.emptyArchive = detail::isEmptyArchive(fd, size);
    if (!impl.emptyArchive && detail::pinArchiveTail(impl.stream, size, 0, impl.directory))
        impl.handle = unzOpen2_64(&impl.stream, &functions);
    if (!impl.isOpen()) {
        detail::closeQuietly(impl.stream);
        impl.file.reset();
        return QV_FAIL(qv::inaccessible, notValid.c_str());
    }
    impl.fileName = name;
    impl.fileSize = size;
    impl.scanned = false;
    impl.entries.clear();
    return qv::ok;
}

qv::ECode ZipArchiveReader::getZipFiles(std::vector<Files>& files) {
    files.clear();
    Impl& impl = *impl_;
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

qv::ECode ZipArchiveReader::Impl::openStream(const ZipPathSPtr& path, std::unique_ptr<EntryStream>& stream) {
    DataSpan span;
    SharedFileSPtr shared;
    {
        std::lock_guard<std::mutex> lock(mutex);
        QV_TRY(findData(path, span, true));
        shared = file;
    }
    stream.reset(new EntryStream(shared, span));
    QV_TRY_MSG(stream->start(), pathMessage("Cannot read the entry", span.name()).c_str());
    return qv::ok;
}

qv::ECode ZipArchiveReader::openEntry(const ZipPathSPtr& path, primitive::ByteReaderUPtr& reader) {
    std::unique_ptr<EntryStream> stream;
    QV_TRY(impl_->openStream(path, stream));
    reader = std::move(stream);
    return qv::ok;
}

qv::ECode ZipArchiveReader::uncompress(const ZipPathSPtr& path, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<EntryStream> stream;
    QV_TRY(impl_->openStream(path, stream));
    const std::string& name = path->value();

    qv::ECode code = qv::ok;
    try {
        const std::size_t hint = static_cast<std::size_t>(stream->reserveHint());
        bytes.reserve(hint);
        for (;;) {
            const std::size_t filled = bytes.size();
            std::size_t got = 0;
            if (filled == bytes.capacity() || filled == hint) {
                // The room reserved is full, or the size declared is read, as
                // it is at the end of an entry: a byte more, if any, grows
                // the text, and a read of none ends the entry (its checks
                // included). A text that brings more room of its own is not
                // filled past the size declared before that byte is read.
                char next = 0;
                code = stream->read(&next, 1, got);
                if (qv::isError(code) || got == 0)
                    break;
                bytes.push_back(next);
                continue;
            }
            // Reads stay within the room: growing past it would take twice
            // the room for the rest of the text's life.
            const std::size_t want =
                std::min({kBufferSize, bytes.capacity() - filled, filled < hint ? hint - filled : kBufferSize});
            bytes.resize(filled + want);
            code = stream->read(&bytes[filled], want, got);
            bytes.resize(filled + got);
            if (qv::isError(code) || got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        code = QV_FAIL(qv::allocationFailed, pathMessage("Not enough memory to inflate the entry", name).c_str());
    } catch (const std::length_error&) {
        code = QV_FAIL(qv::allocationFailed, pathMessage("Not enough memory to inflate the entry", name).c_str());
    }
    if (qv::isError(code)) {
        std::string().swap(bytes); // no partial content, and its memory back
        QV_CONTEXT(pathMessage("Cannot read the entry", name).c_str());
    }
    return code;
}

qv::ECode ZipArchiveReader::sameStoredData(ZipArchiveReader& a, const ZipPathSPtr& pathA, ZipArchiveReader& b,
                                           const ZipPathSPtr& pathB, bool& same) {
    same = false;
    DataSpan spans[2];
    SharedFileSPtr files[2];
    ZipArchiveReader* readers[2] = {&a, &b};
    const ZipPathSPtr* paths[2] = {&pathA, &pathB};
    // One lock at a time: the two may be the same reader.
    for (int i = 0; i < 2; ++i) {
        std::lock_guard<std::mutex> lock(readers[i]->impl_->mutex);
        QV_TRY(readers[i]->impl_->findData(*paths[i], spans[i], false));
        files[i] = readers[i]->impl_->file;
    }
    if (spans[0].stored != spans[1].stored || spans[0].compressedSize != spans[1].compressedSize)
        return qv::ok;
    if (spans[0].held && spans[1].held) {
        same = spans[0].data == spans[1].data;
        return qv::ok;
    }
    const std::size_t blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, spans[0].compressedSize));
    std::vector<char> blocks[2] = {std::vector<char>(blockSize), std::vector<char>(blockSize)};
    for (std::uint64_t done = 0; done < spans[0].compressedSize;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, spans[0].compressedSize - done));
        for (int i = 0; i < 2; ++i) {
            const long long n = detail::preadFully(files[i]->fd(), blocks[i].data(), want, spans[i].start + done);
            if (n < 0)
                return readFailure(spans[i].name(), errno);
            if (static_cast<std::size_t>(n) != want)
                return qv::ok; // the file is shorter than when it was listed
        }
        if (std::memcmp(blocks[0].data(), blocks[1].data(), want) != 0)
            return qv::ok;
        done += want;
    }
    same = true;
    return qv::ok;
}

qv::ECode ZipArchiveReader::close() {
    Impl& impl = *impl_;
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (!impl.isOpen())
        return qv::ok;
    impl.stream.error = 0;
    const int result = impl.handle ? unzClose(impl.handle) : UNZ_OK;
    impl.handle = nullptr;
    impl.emptyArchive = false;
    detail::closeQuietly(impl.stream);
    impl.file.reset();
    impl.scanned = false;
    impl.entries.clear();
    if (result != UNZ_OK)
        return impl.ZIP_LIBRARY_FAIL(result);
    return qv::ok;
}

} // namespace zip
