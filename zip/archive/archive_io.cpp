/*
 * Serves the zip library's file callbacks from a descriptor that is already open, using positioned
 * reads and writes with the current offset held in FdStream instead of the kernel. A read first
 * flushes the gathered writes, then tries the pinned tail, the directory window, the general
 * window and at last the file. A write drops those cached bytes and joins the gathered run, or
 * flushes it first when it starts elsewhere. Failures land in the stream's error, and once it is
 * set nothing more is written. The rest decodes the end records to decide what to pin, and checks
 * and prints entry names.
 */
#include "zip/archive/archive_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace zip {
namespace detail {

namespace {

// Largest count handed to one read or write call.
const std::uint64_t kMaxChunk = std::uint64_t(1) << 30;
// Writes are gathered up to this size; larger ones go straight to the file.
const std::size_t kWriteBuffer = std::size_t(1) << 20;

FdStream* asStream(voidpf stream) { return static_cast<FdStream*>(stream); }

// Nothing is opened here: the pointer comes back as the handle that the other callbacks receive as
// their stream. The mode is ignored, since the descriptor already has its access rights.
voidpf ZCALLBACK openFd(voidpf, const void* filename, int) { return const_cast<void*>(filename); }

// True when [offset, offset + size) lies within [start, start + length).
bool covers(std::uint64_t start, std::uint64_t length, std::uint64_t offset, std::uint64_t size) {
    // Only differences are compared, so a huge offset or size cannot wrap the sum. With start 100
    // and length 50, offset 120 and size 30 pass because 30 <= 50 - 20, and size 31 does not.
    return offset >= start && offset - start <= length && size <= length - (offset - start);
}

// Reads through a window, refilling it at the offset when it does not hold
// the bytes asked for; false on a failed read.
bool readWindowed(FdStream& s, std::vector<char>& window, std::uint64_t& start, std::size_t& fill, void* buf,
                  uLong size, uLong& done) {
    // The callers pass a size below the window's, so one refill starting at the offset holds the
    // whole request unless the file ends first.
    if (!covers(start, fill, s.offset, size)) {
        // Emptied before the read, because a failed read may have overwritten part of the window,
        // and its old start and fill would then describe mixed bytes.
        fill = 0;
        const long long n = preadFully(s.fd, window.data(), window.size(), s.offset);
        if (n < 0) {
            s.error = errno;
            return false;
        }
        start = s.offset;
        fill = static_cast<std::size_t>(n);
    }
    // At the end of the file the window holds less than asked for.
    const std::size_t available = static_cast<std::size_t>(fill - (s.offset - start));
    // With a block of 4096 bytes, a file of 1000 and a request for 30 bytes at 990, the refill
    // brings 10 bytes, so 10 are copied and the caller sees a short read.
    done = static_cast<uLong>(std::min<std::size_t>(size, available));
    std::memcpy(buf, window.data() + (s.offset - start), done);
    s.offset += done;
    return true;
}

// Returns the count read: short at the end of the file, and 0 with error set when a read fails.
// The flush comes first because the file does not yet hold the gathered bytes. The pinned copy
// serves a request only when it holds all of it; otherwise the whole request goes on to the
// windows or the file.
uLong ZCALLBACK readFd(voidpf, voidpf stream, void* buf, uLong size) {
    FdStream* s = asStream(stream);
    flushWrites(*s);
    if (covers(s->pinnedStart, s->pinned.size(), s->offset, size)) {
        std::memcpy(buf, s->pinned.data() + (s->offset - s->pinnedStart), size);
        s->offset += size;
        return size;
    }
    uLong done = 0;
    // The start of the request alone picks the directory window. Requests as large as a window
    // pass it by and go straight into the caller's buffer, which saves a copy and keeps the
    // window's contents.
    if (!s->directoryWindow.empty() && size < s->directoryWindow.size() && s->offset >= s->directoryStart &&
        s->offset < s->directoryEnd)
        return readWindowed(*s, s->directoryWindow, s->directoryWindowStart, s->directoryWindowFill, buf, size, done)
                   ? done
                   : 0;
    if (!s->window.empty() && size < s->window.size())
        return readWindowed(*s, s->window, s->windowStart, s->windowFill, buf, size, done) ? done : 0;
    const long long n = preadFully(s->fd, buf, size, s->offset);
    if (n < 0) {
        s->error = errno;
        return 0;
    }
    s->offset += static_cast<std::uint64_t>(n);
    return static_cast<uLong>(n);
}

// Write errors are sticky: the first one is kept, that write and every later
// one is dropped yet reported as done, and the owner checks the stream after
// each library call. The library's own error paths are never taken (some of
// them leak).
void writeFully(FdStream& s, const char* buf, std::uint64_t size, std::uint64_t offset) {
    std::uint64_t done = 0;
    // The error is tested on every turn, so a failure from an earlier call means that no byte is
    // written at all.
    while (done < size && s.error == 0) {
        const std::uint64_t want = std::min<std::uint64_t>(size - done, kMaxChunk);
        const ssize_t n = ::pwrite(s.fd, buf + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            s.error = errno;
        } else if (n == 0) {
            // The count asked for is above zero here, so without this a write that makes no
            // progress would loop for ever. Such a write sets no errno, hence the fixed code.
            s.error = EIO;
        } else {
            done += static_cast<std::uint64_t>(n);
        }
    }
}

uLong ZCALLBACK writeFd(voidpf, voidpf stream, const void* buf, uLong size) {
    FdStream* s = asStream(stream);
    // The write may change bytes that the windows or the pinned copy hold. Only the fill is reset:
    // the buffers keep their size, so the windows stay turned on.
    s->windowFill = 0;
    s->directoryWindowFill = 0;
    s->pinned.clear();
    const char* bytes = static_cast<const char*>(buf);
    if (s->error == 0) {
        // Into the gathered bytes when it starts within them or right after.
        const bool joins = !s->pending.empty() && s->offset >= s->pendingStart &&
                           s->offset - s->pendingStart <= s->pending.size();
        if (!joins)
            flushWrites(*s);
        // The gathered bytes are older, so they must reach the file before a large write that may
        // overlap them; flushed later, they would overwrite the newer bytes.
        if (size >= kWriteBuffer) {
            flushWrites(*s);
            writeFully(*s, bytes, size, s->offset);
        } else {
            if (s->pending.empty())
                s->pendingStart = s->offset;
            // With 50 bytes gathered from 1000 on, a 4-byte patch at 1014 gives at 14 and overlap
            // 4, and nothing is appended. Ten bytes at 1045 give at 45 and overlap 5, and the
            // other 5 are appended. When the write starts right after the run, overlap is 0 and
            // everything is appended.
            const std::size_t at = static_cast<std::size_t>(s->offset - s->pendingStart);
            const std::size_t overlap = std::min<std::size_t>(size, s->pending.size() - at);
            std::memcpy(&s->pending[at], bytes, overlap);
            s->pending.append(bytes + overlap, size - overlap);
            if (s->pending.size() >= kWriteBuffer)
                flushWrites(*s);
        }
    }
    // The offset moves on even when the bytes were dropped, so the positions the library asks for
    // still match what it believes it wrote.
    s->offset += size;
    return size;
}

ZPOS64_T ZCALLBACK tellFd(voidpf, voidpf stream) { return asStream(stream)->offset; }

long ZCALLBACK seekFd(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    FdStream* s = asStream(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->offset;
        break;
    case ZLIB_FILEFUNC_SEEK_END: {
        // fstat sees only what has reached the file, and the gathered bytes may extend it.
        flushWrites(*s);
        struct stat info;
        if (::fstat(s->fd, &info) != 0) {
            s->error = errno;
            return -1;
        }
        base = static_cast<std::uint64_t>(info.st_size);
        break;
    }
    default:
        s->error = EINVAL;
        return -1;
    }
    // The file calls take an off_t, so the target must fit one. Subtracting from the limit keeps
    // base + offset from wrapping before it is checked.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (base > limit || offset > limit - base) {
        s->error = EINVAL;
        return -1;
    }
    s->offset = base + offset;
    return 0;
}

// With keepOpen a failed flush still gives 0 here and shows only in error, which the owner has to
// check.
int ZCALLBACK closeFd(voidpf, voidpf stream) {
    FdStream* s = asStream(stream);
    flushWrites(*s);
    if (s->keepOpen)
        return 0;
    return closeKeepingError(*s) ? 0 : -1;
}

int ZCALLBACK errorFd(voidpf, voidpf stream) { return asStream(stream)->error; }

} // namespace

void fillFdFileFunctions(zlib_filefunc64_def& functions) {
    functions.zopen64_file = &openFd;
    functions.zread_file = &readFd;
    functions.zwrite_file = &writeFd;
    functions.ztell64_file = &tellFd;
    functions.zseek64_file = &seekFd;
    functions.zclose_file = &closeFd;
    functions.zerror_file = &errorFd;
    functions.opaque = nullptr;
}

void flushWrites(FdStream& stream) {
    if (stream.pending.empty())
        return;
    writeFully(stream, stream.pending.data(), stream.pending.size(), stream.pendingStart);
    // Cleared after a failed write too: the bytes are not tried again, because the error already
    // stops every later write.
    stream.pending.clear();
}

// A stream without a descriptor counts as closed. The error is compared with its value before the
// flush, so a failure recorded earlier does not make this call return false; the caller must look
// at error as well.
bool closeKeepingError(FdStream& stream) {
    if (stream.fd < 0)
        return true;
    const int before = stream.error;
    flushWrites(stream);
    if (stream.error != before) {
        closeQuietly(stream);
        return false;
    }
    const int result = ::close(stream.fd);
    // Set whatever close answered, so that a second close does not hit a descriptor number the
    // process has since reused.
    stream.fd = -1;
    // After EINTR the descriptor is gone on Linux; the data was handed over.
    if (result != 0 && errno != EINTR) {
        stream.error = errno;
        return false;
    }
    return true;
}

void closeQuietly(FdStream& stream) {
    stream.pending.clear();
    if (stream.fd >= 0)
        ::close(stream.fd);
    stream.fd = -1;
}

// A count below size means the end of the file, while a failure gives -1 even after some bytes
// were read. pread leaves the descriptor's own position alone.
long long preadFully(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kMaxChunk));
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break; // end of file
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// Moves the stream's offset to the end of the bytes read, so later calls that rely on the current
// position start from there.
std::size_t readThrough(FdStream& stream, std::uint64_t offset, void* buffer, std::size_t size) {
    stream.offset = offset;
    return readFd(nullptr, &stream, buffer, static_cast<uLong>(size));
}

void writeThrough(FdStream& stream, std::uint64_t offset, const void* buffer, std::size_t size) {
    stream.offset = offset;
    writeFd(nullptr, &stream, buffer, static_cast<uLong>(size));
}

// The fill of 0 makes the first read load a block. A blockSize of 0 leaves the window empty, which
// readFd takes as turned off.
void enableReadWindow(FdStream& stream, std::size_t blockSize) {
    stream.window.assign(blockSize, '\0');
    stream.windowFill = 0;
}

void enableDirectoryWindow(FdStream& stream, std::uint64_t start, std::uint64_t end, std::size_t blockSize) {
    stream.directoryStart = start;
    stream.directoryEnd = end;
    stream.directoryWindow.assign(blockSize, '\0');
    stream.directoryWindowFill = 0;
}

// Built from single bytes, so neither alignment nor the host's byte order matters: 0x34 0x12 gives
// 0x1234.
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t get32(const unsigned char* p) {
    // The upper half is widened before the shift; as a promoted int, a value such as 0xFFFF would
    // not fit after moving 16 bits.
    return static_cast<std::uint32_t>(get16(p)) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

std::uint64_t get64(const unsigned char* p) {
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

void put16(unsigned char* p, std::uint16_t value) {
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* p, std::uint32_t value) {
    put16(p, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

void put64(unsigned char* p, std::uint64_t value) {
    put32(p, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    put32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// A file without an end record still gives true, with found left false; false is kept for failed
// or short reads. The tail is pinned first, the end records are decoded from it, and a second read
// replaces it only when the directory starts before it and fits the limit.
bool pinArchiveTail(FdStream& stream, std::uint64_t fileSize, std::uint64_t maxPinned, DirectoryRecord& directory) {
    directory = DirectoryRecord();
    // The end record (and a comment of up to 65,535 bytes) and the Zip64
    // locator and record before it.
    const std::uint64_t tailSize =
        std::min<std::uint64_t>(fileSize, kEndRecordSize + 0xFFFF + kZip64LocatorSize + kZip64EndRecordSize);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    // The full tail is 22 + 65,535 + 20 + 56 = 65,633 bytes, so a file of 100,000 is read from
    // 34,367. A smaller file is read whole, from 0.
    const std::uint64_t tailStart = fileSize - tailSize;
    if (preadFully(stream.fd, &tail[0], tail.size(), tailStart) != static_cast<long long>(tail.size()))
        return false;
    stream.pinned.swap(tail);
    stream.pinnedStart = tailStart;

    // The last end record signature, as the library finds it.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(stream.pinned.data());
    // Starts one above the last place where a whole record fits, since the loop steps down before
    // it looks. For a tail of 100 bytes that is 79, so 78 is tried first and 78 + 22 = 100.
    std::uint64_t at = stream.pinned.size() < kEndRecordSize ? 0 : stream.pinned.size() - kEndRecordSize + 1;
    while (at-- > 0) {
        if (get32(bytes + at) == kEndRecordSignature)
            break;
    }
    // When nothing matched, the last step down from 0 wrapped the unsigned counter to its largest
    // value; a match at 0 leaves it at 0.
    if (at == std::uint64_t(-1))
        return true;
    directory.found = true;
    directory.entries = get16(bytes + at + 10);
    directory.size = get32(bytes + at + 12);
    directory.offset = get32(bytes + at + 16);
    std::uint64_t directoryEnd = tailStart + at;
    const unsigned char* locator = at >= kZip64LocatorSize ? bytes + at - kZip64LocatorSize : nullptr;
    if (locator && get32(locator) == kZip64LocatorSignature && get32(locator + 4) == 0 &&
        get32(locator + 16) == 1) {
        // The position comes from the file, so it is checked before use. If the record does not
        // fit or lacks its signature, the values of the plain end record stay. The locator points
        // into the pinned bytes, which must not be replaced before this is done.
        const std::uint64_t position = get64(locator + 8);
        unsigned char record[kZip64EndRecordSize];
        if (position <= fileSize && kZip64EndRecordSize <= fileSize - position &&
            readThrough(stream, position, record, sizeof record) == sizeof record &&
            get32(record) == kZip64EndRecordSignature) {
            // The directory ends before the Zip64 record.
            directory.zip64 = true;
            directory.entries = get64(record + 32);
            directory.size = get64(record + 40);
            directory.offset = get64(record + 48);
            directoryEnd = position;
        }
    }
    // Where the directory is not where its records say, the reads of the
    // library fall back to the window: this copy only saves system calls.
    const std::uint64_t directorySize = directory.size;
    // A size larger than what lies before the directory's end would wrap the subtraction. When the
    // directory starts within the tail, it is already pinned.
    if (directoryEnd > fileSize || directorySize > directoryEnd || directoryEnd - directorySize >= tailStart)
        return true;
    // Counted back from the directory's end and not taken from its declared offset, so bytes
    // standing in front of the archive do not shift it.
    const std::uint64_t start = directoryEnd - directorySize;
    // The limit covers everything from the directory to the end of the file, the end records and
    // comment included. Above it the tail alone stays pinned.
    if (fileSize - start > maxPinned)
        return true;
    std::string whole(static_cast<std::size_t>(fileSize - start), '\0');
    if (preadFully(stream.fd, &whole[0], whole.size(), start) != static_cast<long long>(whole.size()))
        return false;
    stream.pinned.swap(whole);
    stream.pinnedStart = start;
    return true;
}

// A failed read gives false too, so false does not prove that the archive has entries.
bool isEmptyArchive(int fd, std::uint64_t size) {
    const std::uint64_t recordSize = 22;
    if (size < recordSize || size > recordSize + 0xFFFF)
        return false;
    unsigned char record[recordSize];
    if (preadFully(fd, record, recordSize, 0) != static_cast<long long>(recordSize))
        return false;
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6)
        return false;
    // Disk numbers, entry counts, directory size and offset are all zero.
    for (std::size_t i = 4; i < 20; ++i) {
        if (record[i] != 0)
            return false;
    }
    const std::uint64_t commentLength = get16(record + 20);
    // The comment has to end exactly where the file does: 22 bytes need a length of 0, and 30
    // bytes need 8.
    return commentLength == size - recordSize;
}

const char* refusedNameReason(std::string_view name) {
    if (name.empty())
        return "the name is empty";
    if (name.find('\0') != std::string_view::npos)
        return "the name holds a NUL byte";
    if (name.find('\\') != std::string_view::npos)
        return "the name holds a backslash";
    if (name[0] == '/')
        return "the name is absolute";
    std::string_view::size_type start = 0;
    for (;;) {
        const std::string_view::size_type end = name.find('/', start);
        const std::string_view::size_type length = (end == std::string_view::npos ? name.size() : end) - start;
        // The whole segment must be two dots: "a/../b" is refused at start 2, end 4, while "a..b"
        // passes. The empty segment after a trailing slash passes as well, so folder names are
        // accepted.
        if (length == 2 && name.compare(start, 2, "..") == 0)
            return "the name has a \"..\" segment";
        if (end == std::string_view::npos)
            return nullptr;
        start = end + 1;
    }
}

std::string printable(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        // Compared as unsigned, because bytes from 0x80 up may be negative as char and would then
        // count as control bytes; UTF-8 names stay as they are. A newline becomes the four
        // characters \x0a.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

std::pair<const char*, std::string> pathDetail(const std::string& name) { return {"path", printable(name)}; }

std::string zlibMessage(int result) { return "zlib library returned an error " + std::to_string(result); }

std::string describeErrno(int error) { return std::system_category().message(error); }

} // namespace detail
} // namespace zip
