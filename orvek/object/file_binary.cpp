/*
 * Gives access to the bytes of a local file, either as one cached block or as a stream. Making the
 * object only checks that the path names a regular file; the type is checked again on the open
 * descriptor when bytes are asked for. A request for data reads the file whole under the data
 * mutex and keeps the result. A reader is served from that cache if it is filled, fills it for
 * files up to the size limit, and for larger ones takes over the descriptor.
 */
#include "orvek/object/file_binary.h"

#include "core/error/qverror.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {

namespace {

// Closes a descriptor on every path out.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, and by then that number could belong to another
    // open file.
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

// Large inputs are whole files of hundreds of megabytes: asking for large
// pages spares most of the page faults of filling a fresh buffer.
void preferLargePages(std::string& bytes) {
#ifdef MADV_HUGEPAGE
    const std::size_t kLarge = 8u << 20;
    if (bytes.capacity() < kLarge)
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(bytes.data());
    // The advice needs a page-aligned start, so the start is rounded up and the end down to stay
    // inside the buffer; the masks rely on a page size that is a power of two. With 4096-byte
    // pages a start of 10000 gives 12288.
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes.capacity()) & ~(page - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}

enum class ReadResult { ok, failed, notRegular };

// Opens a regular file for reading: opening does not wait on a FIFO, and a
// device such as /dev/zero is never read.
ReadResult openRegular(const std::string& path, int& fd, struct stat& status) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ReadResult::failed;
    // The status comes from the open descriptor, not the path, so it describes the very file that
    // will be read even if the path is replaced meanwhile. On success the caller owns fd; the
    // failures below have already closed it.
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return ReadResult::failed;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return ReadResult::notRegular;
    }
    return ReadResult::ok;
}

// Reads the whole file into `bytes`, sized to the file's length first.
ReadResult readWholeFile(const std::string& path, std::string& bytes) {
    int fd = -1;
    struct stat status;
    const ReadResult opened = openRegular(path, fd, status);
    if (opened != ReadResult::ok)
        return opened;
    FileCloser closer(fd);
    const std::size_t expected = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    bytes.reserve(expected);
    // Has to stand between reserve and resize: the buffer must exist to be advised, and resize
    // writes zeros into it, which would fault the pages in before the advice.
    preferLargePages(bytes);
    bytes.resize(expected);
    std::size_t filled = 0;
    for (;;) {
        ssize_t got;
        // A file of 100 bytes takes a read of up to 100, then one into the chunk that returns 0
        // and ends the loop. A short read goes round again for the rest.
        if (filled < expected) {
            got = ::read(fd, &bytes[filled], expected - filled);
        } else {
            // Past the length seen at the start: the file grew, or its length
            // is not known in advance.
            char chunk[64 * 1024];
            got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) {
                bytes.resize(filled);
                bytes.append(chunk, static_cast<std::size_t>(got));
            }
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::failed;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Drops the zeros left at the end when the file turned out shorter: 100 expected and 60 read
    // leaves 60 bytes.
    bytes.resize(filled);
    return ReadResult::ok;
}

// The bytes of an open file, from its start.
class FileReader : public primitive::ByteReader {
public:
    FileReader(int fd, std::uint64_t size, const std::string& path) : closer_(fd), fd_(fd), left_(size), path_(path) {}

    qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, capacity);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                // Stops at zero if the file has grown: with 5 left and 8 read it takes off 5,
                // where a plain subtraction would wrap.
                left_ -= std::min<std::uint64_t>(left_, got);
                return qv::ok;
            }
            if (errno != EINTR)
                return QV_FAIL(qv::systemError, qv::withDetails("The file cannot be read", {{"filename", path_}}).c_str());
        }
    }

    // The length seen when it was opened.
    bool knownSize(std::uint64_t& size) const override {
        size = left_;
        return true;
    }

private:
    // Declared first, so it already owns the descriptor should copying the path throw.
    FileCloser closer_;
    const int fd_;
    std::uint64_t left_;
    const std::string path_;
};

qv::ECode failedRead(ReadResult result, const std::string& path) {
    if (result == ReadResult::notRegular)
        return QV_FAIL(qv::inaccessible, qv::withDetails("The file is not a regular file", {{"filename", path}}).c_str());
    return QV_FAIL(qv::systemError, qv::withDetails("The file cannot be read", {{"filename", path}}).c_str());
}

} // namespace

const std::uint64_t FileBinary::theCachedSizeLimit;

qv::ECode FileBinary::wholeFile(const primitive::LocalPathSPtr& path, const ObjectPartial::ESourceId& source,
                                const DescriptorSPtr& descriptor, ObjectSPtr& object) {
    if (!path)
        return QV_FAIL(qv::null, nullptr);
    struct stat status;
    if (::stat(path->value().c_str(), &status) != 0)
        return QV_FAIL(qv::notFound, qv::withDetails("File not found", {{"filename", path->value()}}).c_str());
    if (!S_ISREG(status.st_mode))
        return QV_FAIL(qv::inaccessible,
                       qv::withDetails("The file is not a regular file", {{"filename", path->value()}}).c_str());
    // Only the path is kept, so the file may still change or vanish before it is read.
    object = FileBinaryPartial::Builder().set_source(source).set_descriptor(descriptor).set_path(path).finalize();
    return qv::ok;
}

qv::ECode FileBinary::obtainData(primitive::DataSPtr& data) const {
    if (!path())
        return QV_FAIL(qv::null, nullptr);
    // Held through the read, so threads that ask at the same time wait and then share one block.
    // The mutex is not recursive: a caller must not hold it already.
    boost::lock_guard<boost::mutex> lock(dataMutex());
    primitive::DataSPtr& cache = cachedData();
    if (!cache) {
        primitive::Data::Builder builder;
        const ReadResult read = readWholeFile(path()->value(), *builder.mutable_bytes());
        if (read != ReadResult::ok)
            return failedRead(read, path()->value());
        cache = builder.finalize();
    }
    if (!cache)
        return QV_FAIL(qv::null, "no bytes were kept from the file");
    data = cache;
    return qv::ok;
}

qv::ECode FileBinary::openReader(primitive::ByteReaderUPtr& reader) const {
    if (!path())
        return QV_FAIL(qv::null, "the file binary has no path");
    if (const primitive::DataSPtr cached = cachedCopy()) {
        reader = primitive::readerOf(cached);
        return qv::ok;
    }
    int fd = -1;
    struct stat status;
    const ReadResult opened = openRegular(path()->value(), fd, status);
    if (opened != ReadResult::ok)
        return failedRead(opened, path()->value());
    // A file of exactly 16 MiB is still cached; one byte more is streamed. obtainData opens the
    // path itself, so this descriptor is not needed for it.
    if (static_cast<std::uint64_t>(status.st_size) <= theCachedSizeLimit) {
        // Small enough to be read once, and kept for every later use.
        ::close(fd);
        primitive::DataSPtr data;
        QV_TRY(obtainData(data));
        reader = primitive::readerOf(data);
        return qv::ok;
    }
    // Blocking reads from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    reader.reset(new FileReader(fd, static_cast<std::uint64_t>(status.st_size), path()->value()));
    return qv::ok;
}

} // namespace orvek
