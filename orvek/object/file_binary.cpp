#include "orvek/object/file_binary.h"

#include "core/error/qverror.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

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
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes.capacity()) & ~(page - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}

// Reads the whole file into `bytes`, sized to the file's length first.
bool readWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FileCloser closer(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return false;
    const std::size_t expected = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    bytes.reserve(expected);
    preferLargePages(bytes);
    bytes.resize(expected);
    std::size_t filled = 0;
    for (;;) {
        ssize_t got;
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
            return false;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return true;
}

} // namespace

qv::ECode FileBinary::obtainData(primitive::DataSPtr& data) const {
    if (!path())
        return QV_FAIL(qv::null, nullptr);
    boost::lock_guard<boost::mutex> lock(dataMutex());
    primitive::DataSPtr& cache = cachedData();
    if (!cache) {
        primitive::Data::Builder builder;
        if (!readWholeFile(path()->value(), *builder.mutable_bytes()))
            return QV_FAIL(qv::systemError, nullptr);
        cache = builder.finalize();
    }
    if (!cache)
        return QV_FAIL(qv::null, nullptr);
    data = cache;
    return qv::ok;
}

} // namespace orvek
