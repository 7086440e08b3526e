#include "zip/archive/archive_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace zip {
namespace detail {

namespace {

// Largest count handed to one read or write call.
const std::uint64_t kMaxChunk = std::uint64_t(1) << 30;

FdStream* asStream(voidpf stream) { return static_cast<FdStream*>(stream); }

voidpf ZCALLBACK openFd(voidpf, const void* filename, int) { return const_cast<void*>(filename); }

uLong ZCALLBACK readFd(voidpf, voidpf stream, void* buf, uLong size) {
    FdStream* s = asStream(stream);
    uLong done = 0;
    while (done < size) {
        const std::uint64_t want = std::min<std::uint64_t>(size - done, kMaxChunk);
        const ssize_t n = ::pread(s->fd, static_cast<char*>(buf) + done, want, static_cast<off_t>(s->offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            s->error = errno;
            break;
        }
        if (n == 0)
            break; // end of file: the library sees a short read
        done += static_cast<uLong>(n);
        s->offset += static_cast<std::uint64_t>(n);
    }
    return done;
}

// Write errors are sticky: the first one is kept, that write and every later
// one is dropped yet reported as done, and the owner checks the stream after
// each library call. The library's own error paths are never taken (some of
// them leak).
uLong ZCALLBACK writeFd(voidpf, voidpf stream, const void* buf, uLong size) {
    FdStream* s = asStream(stream);
    uLong done = 0;
    while (done < size && s->error == 0) {
        const std::uint64_t want = std::min<std::uint64_t>(size - done, kMaxChunk);
        const ssize_t n = ::pwrite(s->fd, static_cast<const char*>(buf) + done, want,
                                   static_cast<off_t>(s->offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            s->error = errno;
        } else if (n == 0) {
            s->error = EIO;
        } else {
            done += static_cast<uLong>(n);
        }
    }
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
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (base > limit || offset > limit - base) {
        s->error = EINVAL;
        return -1;
    }
    s->offset = base + offset;
    return 0;
}

int ZCALLBACK closeFd(voidpf, voidpf stream) {
    FdStream* s = asStream(stream);
    if (s->fd < 0)
        return 0;
    const int result = ::close(s->fd);
    s->fd = -1;
    // After EINTR the descriptor is gone on Linux; the data was handed over.
    if (result != 0 && errno != EINTR) {
        s->error = errno;
        return -1;
    }
    return 0;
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

void closeQuietly(FdStream& stream) {
    if (stream.fd >= 0)
        ::close(stream.fd);
    stream.fd = -1;
}

bool isEmptyArchive(int fd, std::uint64_t size) {
    const std::uint64_t recordSize = 22;
    if (size < recordSize || size > recordSize + 0xFFFF)
        return false;
    unsigned char record[recordSize];
    std::size_t done = 0;
    while (done < recordSize) {
        const ssize_t n = ::pread(fd, record + done, recordSize - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6)
        return false;
    // Disk numbers, entry counts, directory size and offset are all zero.
    for (std::size_t i = 4; i < 20; ++i) {
        if (record[i] != 0)
            return false;
    }
    const std::uint64_t commentLength = record[20] | (static_cast<std::uint64_t>(record[21]) << 8);
    return commentLength == size - recordSize;
}

const char* refusedNameReason(const std::string& name) {
    if (name.empty())
        return "the name is empty";
    if (name.find('\0') != std::string::npos)
        return "the name holds a NUL byte";
    if (name.find('\\') != std::string::npos)
        return "the name holds a backslash";
    if (name[0] == '/')
        return "the name is absolute";
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = name.find('/', start);
        const std::string::size_type length = (end == std::string::npos ? name.size() : end) - start;
        if (length == 2 && name.compare(start, 2, "..") == 0)
            return "the name has a \"..\" segment";
        if (end == std::string::npos)
            return nullptr;
        start = end + 1;
    }
}

std::string printable(const std::string& name) {
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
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
