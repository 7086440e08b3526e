/*
 * Writes a new zip archive through minizip onto a file descriptor, taking entries as whole bytes,
 * as data deflated beforehand, or from a reader block by block. An added entry passes through
 * begin, write and end under one mutex; begin makes its checks before the library is touched, so a
 * refused entry leaves the archive usable. A failure after that point sets a flag that refuses
 * further entries and makes close report the archive as incomplete. deflateEntry works outside
 * this state, so compression can run without holding the lock and its result be added later. close
 * writes the directory and, for very many entries, rewrites the end of the file with Zip64
 * records.
 */
#include "zip/archive/zip_archive_writer.h"

#include "core/error/qverror.h"
#include "zip/archive/archive_io.h"
#include "zip/archive/zerror.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

// Years a stored date can hold.
const int kFirstYear = 1980;
// The stored year is a seven-bit count from 1980, so the last one is 1980 + 127 = 2107.
const int kLastYear = 2107;
const std::size_t kBlockSize = 65536;
// Entries of 4 GiB or more would need Zip64 records.
const std::uint64_t kMaxEntrySize = 0xFFFFFFFFull;

std::string withPath(const std::string& text, const std::string& path) {
    return qv::withDetails(text, {detail::pathDetail(path)});
}

// Deflates as the zip library does for add (default level, raw stream,
// the library's window and memory level), so that the output is the same
// byte for byte however the content is cut into blocks.
class Deflater {
public:
    // Zeroed allocator fields make zlib use its own allocation functions.
    Deflater() { std::memset(&z_, 0, sizeof z_); }
    // deflateEnd is due only once deflateInit2 has succeeded, which started_ records.
    ~Deflater() {
        if (started_)
            deflateEnd(&z_);
    }
    // A copy would share zlib's internal state and end it a second time.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Must succeed before feed is called. The negative window bits ask for a raw stream without
    // zlib header and checksum, which is what a zip entry holds.
    qv::ECode start() {
        const int result = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (result == Z_MEM_ERROR)
            return QV_FAIL(qv::allocationFailed, "Not enough memory to deflate an entry");
        if (result != Z_OK)
            return QV_FAIL(qv::unexpected, "Cannot start deflating an entry");
        started_ = true;
        crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
        return qv::ok;
    }

    // Deflates the bytes (ending the stream when last) and hands each block
    // of output to the sink.
    template <typename Sink>
    qv::ECode feed(const char* data, std::size_t size, bool last, Sink&& sink) {
        // Compares by subtraction so that nothing overflows; size_ stays below the limit, so the
        // difference cannot wrap. With size_ at 0xFFFFFFF0, 14 more bytes pass and 15 are refused.
        // It also keeps the casts to uInt below lossless.
        if (size >= kMaxEntrySize - size_)
            return QV_FAIL(qv::invalidArgument, "The entry is too large for the archive");
        size_ += size;
        // crc32 restarts from its initial value when given a null pointer, so even the empty last
        // block needs a real address; forEachBlock passes its buffer for it.
        crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(size);
        // One call may fill out_ several times over, so deflate is repeated with a fresh output
        // block. Z_BUF_ERROR is let through: it only means that a round had nothing left to do.
        for (;;) {
            z_.next_out = reinterpret_cast<Bytef*>(out_);
            z_.avail_out = sizeof out_;
            const int result = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                return QV_FAIL(qv::unexpected, "Deflating an entry failed");
            const std::size_t produced = sizeof out_ - z_.avail_out;
            if (produced > 0)
                QV_TRY(sink(out_, produced));
            // The last call is done when zlib reports the end of the stream. Otherwise the input
            // must be used up and room left in out_: a block filled to the brim may mean that more
            // output is waiting.
            if (last ? result == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0)
                return qv::ok;
        }
    }

    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }
    // As the library marks an entry it deflated itself.
    bool text() const { return z_.data_type == Z_TEXT; }

private:
    z_stream z_;
    bool started_ = false;
    std::uint32_t crc_ = 0;
    // Bytes taken in before compression, kept below kMaxEntrySize by feed.
    std::uint64_t size_ = 0;
    // Part of the object, so a Deflater on the stack takes more than 64 KiB there.
    char out_[kBlockSize];
};

// Hands the reader's content to the sink block by block.
template <typename Sink>
qv::ECode forEachBlock(primitive::ByteReader& content, Sink&& sink) {
    // The start value serves when the reader does not know its size. A known size of 1000 gives a
    // buffer of 1001 bytes, 1 MiB gives the full 262,144. The extra byte keeps the buffer from
    // being empty for empty content, where a read of nothing could not be told from the end. A
    // wrong size changes just the number of reads, as the loop runs until a read yields nothing.
    std::uint64_t expected = 4 * kBlockSize;
    content.knownSize(expected);
    // A block larger than the content would only be cleared for nothing.
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(4 * kBlockSize, expected + 1)));
    // The sink also gets the empty block that marks the end, before the loop stops; deflateEntry
    // relies on it to finish its stream.
    for (;;) {
        std::size_t got = 0;
        QV_TRY(content.read(block.data(), block.size(), got));
        QV_TRY(sink(block.data(), got));
        if (got == 0)
            return qv::ok;
    }
}

} // namespace

// Uses nothing but its arguments and locals, so different entries can be deflated at the same
// time. crc, size and text are filled in after the whole content went through; after a failure
// entry may hold part of the data and must not be added.
qv::ECode deflateEntry(primitive::ByteReader& content, DeflatedEntry& entry) {
    entry = DeflatedEntry();
    Deflater deflater;
    QV_TRY(deflater.start());
    std::uint64_t expected = 0;
    // A guess at the compressed size to save reallocations: 1000 bytes reserve 564. Content that
    // turns out larger just makes the string grow.
    if (content.knownSize(expected) && expected < kMaxEntrySize)
        entry.data.reserve(static_cast<std::size_t>(expected / 2 + 64));
    auto append = [&entry](const char* data, std::size_t size) {
        entry.data.append(data, size);
        return qv::ok;
    };
    QV_TRY(forEachBlock(content, [&](const char* data, std::size_t size) {
        // An empty block is the end: 5 bytes of content arrive as one feed of 5 and one of 0, and
        // the second makes zlib write out what it still holds.
        QV_TRY(deflater.feed(data, size, size == 0, append));
        return qv::ok;
    }));
    entry.crc = deflater.crc();
    entry.size = deflater.size();
    entry.text = deflater.text();
    return qv::ok;
}

// The state of one open archive. The library keeps a pointer to stream for as long as handle
// lives, so the object must stay where it is.
class ZipArchiveWriter::Impl {
public:
    // zipClose still writes the directory through stream, so it has to come before the descriptor
    // is closed. Its result is dropped here; errors are reported and Zip64 records added by
    // close().
    ~Impl() {
        if (handle)
            zipClose(handle, nullptr);
        detail::closeQuietly(stream);
    }

    qv::ECode libraryFailure(int result, const char* function, const char* line);
    qv::ECode writeFailure(const char* function, const char* line);
    qv::ECode begin(const ZipPathSPtr& path, boost::posix_time::ptime time, bool raw, std::uint64_t size,
                    bool textual);
    qv::ECode write(const char* data, std::size_t size);
    qv::ECode end(bool raw, std::uint32_t crc, std::uint64_t size);
    void addZip64EndRecords(std::uint64_t directoryOffset);

    // Held for a whole entry, because the library can have just one entry open at a time. open and
    // close do not take it, so they must not run beside an add.
    std::mutex mutex; // serialises adding
    std::string fileName;
    detail::FdStream stream;
    // Null while no archive is open.
    zipFile handle = nullptr;
    bool broken = false;          // a write failed: the archive cannot be completed
    // The paths added so far, by name; the paths are shared, not copied.
    struct ByName {
        // Compares the text and not the pointers, so two separate objects with the same path count
        // as duplicates. It dereferences both, which is why begin rules out a null path first.
        bool operator()(const ZipPathSPtr& a, const ZipPathSPtr& b) const { return a->value() < b->value(); }
    };
    // Its size also serves as the entry count in the Zip64 records.
    std::set<ZipPathSPtr, ByName> names;
};

// Records a failure of a library call; after it the archive is incomplete.
qv::ECode ZipArchiveWriter::Impl::libraryFailure(int result, const char* function, const char* line) {
    // Stays set until the next successful open.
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

// A macro, so that function and line are those of the place that failed. It expands to a plain
// member call, which lets close write it after "impl.".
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

// Checks the entry and opens it in the archive; raw: the caller writes
// deflated data, and tells whether zlib took it for text, which the library
// then cannot see.
qv::ECode ZipArchiveWriter::Impl::begin(const ZipPathSPtr& path, boost::posix_time::ptime time, bool raw,
                                        std::uint64_t size, bool textual) {
    // The checks from here to the duplicate test return before the library is called and leave
    // broken alone, so the caller may go on with another entry.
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
    // Names are stored without the leading delimiter: "/a/b.txt" becomes "a/b.txt".
    const std::string name = text.substr(1);
    if (const char* reason = detail::refusedNameReason(name)) {
        const std::string message =
            qv::withDetails("Refused entry name", {detail::pathDetail(text), {"reason", reason}});
        return QV_FAIL(qv::invalidArgument, message.c_str());
    }
    if (path->isDirectory())
        return QV_FAIL(qv::invalidArgument, withPath("An entry cannot be a folder", text).c_str());
    // size is what the caller knows beforehand; addFrom passes 0 and counts while it writes.
    if (size >= kMaxEntrySize)
        return QV_FAIL(qv::invalidArgument, withPath("The entry is too large for the archive", text).c_str());
    // is_special is asked first, since a special time such as not_a_date_time has no year to
    // compare.
    if (time.is_special() || time.date().year() < kFirstYear || time.date().year() > kLastYear) {
        const std::string message = qv::withDetails(
            "The entry time cannot be stored in an archive",
            {detail::pathDetail(text), {"time", boost::posix_time::to_simple_string(time)}});
        return QV_FAIL(qv::invalidArgument, message.c_str());
    }
    if (names.count(path) != 0)
        return QV_FAIL(qv::alreadyExists, withPath("The archive already holds the entry", text).c_str());

    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    const boost::gregorian::date day = time.date();
    const boost::posix_time::time_duration clock = time.time_of_day();
    // The zip format keeps time in steps of two seconds, so 31 seconds are stored as 30; fractions
    // are dropped here.
    info.tmz_date.tm_sec = static_cast<uInt>(clock.seconds());
    info.tmz_date.tm_min = static_cast<uInt>(clock.minutes());
    info.tmz_date.tm_hour = static_cast<uInt>(clock.hours());
    info.tmz_date.tm_mday = day.day();
    // Months count from 0 and years from 1900: March 2024 goes in as 2 and 124.
    info.tmz_date.tm_mon = day.month() - 1;
    info.tmz_date.tm_year = day.year() - 1900;
    info.dosDate = 0; // the library packs the fields
    // Z_TEXT is 1, the bit of the internal attributes that marks a text entry.
    info.internal_fa = raw && textual ? Z_TEXT : 0;

    ZIP_CHECK(zipOpenNewFileInZip2(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, raw ? 1 : 0));
    // Inserted after the library took the entry, so that names matches what the archive holds. If
    // this runs out of memory the entry is already open, one reason why the callers' catch blocks
    // set broken.
    names.insert(path);
    return qv::ok;
}

qv::ECode ZipArchiveWriter::Impl::write(const char* data, std::size_t size) {
    // The cast loses nothing: begin has limited the whole size for add and addDeflated, and
    // addFrom passes blocks of at most 256 KiB.
    ZIP_CHECK(zipWriteInFileInZip(handle, data, static_cast<unsigned>(size)));
    return qv::ok;
}

qv::ECode ZipArchiveWriter::Impl::end(bool raw, std::uint32_t crc, std::uint64_t size) {
    // For raw data the library saw just the deflated bytes and must be told the CRC-32 and the
    // original size. Otherwise it worked out both itself, and crc and size are ignored.
    if (raw)
        ZIP_CHECK(zipCloseFileInZipRaw(handle, static_cast<uLong>(size), crc));
    else
        ZIP_CHECK(zipCloseFileInZip(handle));
    return qv::ok;
}

// The library writes an end record whose entry count is capped at 65,535
// and no Zip64 records for the count: they go before that end record. The
// library writes them itself when the directory starts at 4 GiB or later.
void ZipArchiveWriter::Impl::addZip64EndRecords(std::uint64_t directoryOffset) {
    const std::uint64_t entries = names.size();
    // 65,534 entries still fit the 16-bit count. 65,535 does not, because that value is the mark
    // that sends readers to the Zip64 record.
    if (entries < 0xFFFF)
        return;
    const std::uint64_t fileEnd = stream.offset;
    // The tail is read back from the file itself, so bytes still buffered must be there first.
    detail::flushWrites(stream);
    if (stream.error != 0)
        return;
    unsigned char tail[detail::kZip64LocatorSize + detail::kEndRecordSize];
    // The size test keeps the offset from wrapping below zero; a file that short counts as a short
    // read.
    const long long got = fileEnd < sizeof tail ? 0 : detail::preadFully(stream.fd, tail, sizeof tail, fileEnd - sizeof tail);
    if (got != static_cast<long long>(sizeof tail)) {
        // The function returns nothing; close finds the failure in stream.error and reports it as
        // a write failure.
        stream.error = got < 0 ? errno : EIO;
        return;
    }
    // A locator in front of the end record means that the library has written the Zip64 records
    // itself.
    if (detail::get32(tail) == detail::kZip64LocatorSignature)
        return;
    const unsigned char* end = tail + detail::kZip64LocatorSize;
    // Where the directory ends and the end record starts. With a directory of 4,000,000 bytes at
    // 10,000,000, the file ends at 14,000,022 and this is 14,000,000; the end record must state
    // that same offset and size, or the file is left as it is.
    const std::uint64_t endPosition = fileEnd - detail::kEndRecordSize;
    // An end record without a comment, right after the directory.
    if (detail::get32(end) != detail::kEndRecordSignature || detail::get16(end + 20) != 0 ||
        endPosition < directoryOffset || detail::get32(end + 16) != directoryOffset ||
        detail::get32(end + 12) != endPosition - directoryOffset) {
        stream.error = EIO;
        return;
    }
    // The three records in file order. In the example above they go to 14,000,000, 14,000,056 and
    // 14,000,076. Fields not set below, such as the disk numbers, stay zero.
    unsigned char records[detail::kZip64EndRecordSize + detail::kZip64LocatorSize + detail::kEndRecordSize] = {};
    unsigned char* record = records;
    detail::put32(record, detail::kZip64EndRecordSignature);
    // The stored size leaves out the signature and the size field itself: 56 - 12 = 44.
    detail::put64(record + 4, detail::kZip64EndRecordSize - 12);
    detail::put16(record + 12, 45); // made by and needed: version 4.5
    detail::put16(record + 14, 45);
    // The count on this disk, then the total; they agree as there is one disk.
    detail::put64(record + 24, entries);
    detail::put64(record + 32, entries);
    detail::put64(record + 40, endPosition - directoryOffset);
    detail::put64(record + 48, directoryOffset);
    unsigned char* locator = record + detail::kZip64EndRecordSize;
    detail::put32(locator, detail::kZip64LocatorSignature);
    // The new record begins where the old end record stood.
    detail::put64(locator + 8, endPosition);
    detail::put32(locator + 16, 1); // disks
    // The end record moves back unchanged; its capped count is what makes readers look for the
    // locator.
    std::memcpy(locator + detail::kZip64LocatorSize, end, detail::kEndRecordSize);
    detail::writeThrough(stream, endPosition, records, sizeof records);
}

// The earliest time begin accepts, and a constant, so that the archive does not depend on the
// clock.
const boost::posix_time::ptime& ZipArchiveWriter::theFixedEntryTime() {
    static const boost::posix_time::ptime time(boost::gregorian::date(kFirstYear, 1, 1));
    return time;
}

ZipArchiveWriter::ZipArchiveWriter() : impl_(new Impl) {}

ZipArchiveWriter::~ZipArchiveWriter() = default;

qv::ECode ZipArchiveWriter::open(const primitive::LocalPathSPtr& file) {
    assert(file && "open needs a path");
    if (!file)
        return QV_FAIL(qv::null, "no path for the zip file to write");
    Impl& impl = *impl_;
    // Refused before the file is touched, so the archive already open can still be added to.
    if (impl.handle) {
        const std::string message = qv::withDetails("The writer already holds an archive", {{"filename", impl.fileName}});
        return QV_FAIL(qv::alreadyExists, message.c_str());
    }
    const std::string& name = file->value();
    const std::string failed = qv::withDetails("error opening file", {{"filepath->value()", name}});
    auto failedWith = [&name](const std::string& error) {
        return qv::withDetails("error opening file", {{"filepath->value()", name}, {"error", error}});
    };

    // A link is not followed; a FIFO without a reader fails at once.
    // Read too: closing may complete the end records.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const std::string message = failedWith(detail::describeErrno(errno));
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    // Clears the error and offset left by an earlier archive.
    impl.stream = detail::FdStream();
    impl.stream.fd = fd;
    // The descriptor has to outlive zipClose: addZip64EndRecords still reads and writes through
    // it.
    impl.stream.keepOpen = true;
    struct stat info;
    // Asks about the open descriptor and not the name, so the file checked is the one that will be
    // written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        detail::closeQuietly(impl.stream);
        const std::string message = failedWith("not a regular file");
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    // Truncated only now that it is known to be a regular file.
    if (::ftruncate(fd, 0) != 0) {
        // The message is built before closing, which could change errno.
        const std::string message = failedWith(detail::describeErrno(errno));
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    // Non-blocking mode was needed just for the opening itself.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    zlib_filefunc64_def functions;
    detail::fillFdFileFunctions(functions);
    // The stream is handed over in place of a file name; the file functions get it back as their
    // argument.
    impl.handle = zipOpen2_64(&impl.stream, APPEND_STATUS_CREATE, nullptr, &functions);
    if (!impl.handle) {
        detail::closeQuietly(impl.stream);
        return QV_FAIL(qv::inaccessible, failed.c_str());
    }
    // Resets what the previous archive left, so a writer can be used again after close. Old names
    // would otherwise be refused as duplicates and counted as entries.
    impl.fileName = name;
    impl.broken = false;
    impl.names.clear();
    return qv::ok;
}

qv::ECode ZipArchiveWriter::add(const ZipPathSPtr& path, boost::posix_time::ptime time, const std::string& bytes) {
    Impl& impl = *impl_;
    std::lock_guard<std::mutex> lock(impl.mutex);
    try {
        QV_TRY(impl.begin(path, time, false, bytes.size(), false));
        QV_TRY(impl.write(bytes.data(), bytes.size()));
        QV_TRY(impl.end(false, 0, 0));
    } catch (const std::bad_alloc&) {
        // Where the memory ran out is not known here, and the entry may be half written, so the
        // archive is given up.
        impl.broken = true;
        return QV_FAIL(qv::allocationFailed, "Not enough memory to add an entry");
    }
    return qv::ok;
}

qv::ECode ZipArchiveWriter::addDeflated(const ZipPathSPtr& path, boost::posix_time::ptime time,
                                        const DeflatedEntry& entry) {
    Impl& impl = *impl_;
    std::lock_guard<std::mutex> lock(impl.mutex);
    try {
        // Both sizes must fit. The deflated one can be the larger: 100 incompressible bytes take
        // 105 in a stored block.
        QV_TRY(impl.begin(path, time, true, std::max<std::uint64_t>(entry.size, entry.data.size()), entry.text));
        QV_TRY(impl.write(entry.data.data(), entry.data.size()));
        // The CRC-32 and size are written as given, without comparison to the data, so they must
        // belong to it, as in the result of deflateEntry.
        QV_TRY(impl.end(true, entry.crc, entry.size));
    } catch (const std::bad_alloc&) {
        impl.broken = true;
        return QV_FAIL(qv::allocationFailed, "Not enough memory to add an entry");
    }
    return qv::ok;
}

qv::ECode ZipArchiveWriter::addFrom(const ZipPathSPtr& path, boost::posix_time::ptime time,
                                    primitive::ByteReader& content) {
    Impl& impl = *impl_;
    // Held while content is read and deflated, so a slow reader holds up other adds; deflateEntry
    // followed by addDeflated keeps that work outside the lock.
    std::lock_guard<std::mutex> lock(impl.mutex);
    try {
        QV_TRY(impl.begin(path, time, false, 0, false));
        // The library deflates, as it does for add.
        std::uint64_t size = 0;
        const qv::ECode written = forEachBlock(content, [&](const char* data, std::size_t length) {
            size += length;
            // Tested before writing, so the block that reaches the limit is not passed on. After
            // 16,383 blocks of 262,144 bytes one more full block would make 4,294,967,296 and is
            // refused.
            if (size >= kMaxEntrySize)
                return QV_FAIL(qv::invalidArgument, withPath("The entry is too large for the archive", path->value()).c_str());
            QV_TRY(impl.write(data, length));
            return qv::ok;
        });
        if (qv::isError(written)) {
            // The entry is open and cannot be ended as written.
            impl.broken = true;
            QV_CONTEXT(withPath("Cannot add the entry", path->value()).c_str());
            return written;
        }
        QV_TRY(impl.end(false, 0, 0));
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
    Impl& impl = *impl_;
    // Closing twice is harmless, but a failure is reported just by the call that closed the
    // archive.
    if (!impl.handle)
        return qv::ok;
    // Taken before zipClose, whose next write is the directory. An entry left open would move that
    // point, but then broken is set and the value goes unused.
    const std::uint64_t directoryOffset = impl.stream.offset;
    const int result = zipClose(impl.handle, nullptr);
    // Cleared whatever the result, so that neither a later close nor the destructor passes the
    // handle to the library again.
    impl.handle = nullptr;
    if (result == ZIP_OK && impl.stream.error == 0 && !impl.broken)
        impl.addZip64EndRecords(directoryOffset);
    // Closed before the error is looked at, because closing can itself bring up a failed write.
    // Such an error goes ahead of the library's result, as it is the cause.
    detail::closeKeepingError(impl.stream);
    if (impl.stream.error != 0)
        return impl.writeFailure(__PRETTY_FUNCTION__, QV_LINE_);
    if (result != ZIP_OK)
        return impl.ZIP_LIBRARY_FAIL(result);
    // zipClose may have written a directory even so; the error tells the caller not to use the
    // file, which stays on disk.
    if (impl.broken) {
        const std::string message =
            qv::withDetails("The archive is incomplete after an earlier failure", {{"filename", impl.fileName}});
        return QV_FAIL(qv::systemError, message.c_str());
    }
    return qv::ok;
}

} // namespace zip
