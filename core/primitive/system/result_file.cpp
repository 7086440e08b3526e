#include "core/primitive/system/result_file.h"

#include "core/error/qverror.h"
#include "core/primitive/system/signal_removal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace primitive {

namespace {

// Links followed before a result path counts as a loop.
const int kMaxLinks = 40;
// Names tried for the temporary file.
const int kMaxNameAttempts = 100;

std::atomic<WriteCall> gWriteCall{nullptr};

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISFIFO(mode))
        return "FIFO";
    if (S_ISSOCK(mode))
        return "socket";
    return "special file";
}

qv::ECode systemFailure(const char* text, const std::string& path, int error) {
    return QV_FAIL(qv::systemError,
                   qv::withDetails(text, {{"filename", path}, {"error", std::strerror(error)}}).c_str());
}

// The file a path names once every link is followed; a link's relative
// target counts from the link's folder. The file need not exist.
qv::ECode followLinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = current;
            return qv::ok;
        }
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t size = ::readlink(current.c_str(), &link[0], link.size());
        if (size < 0)
            return systemFailure("Unable to read the link named as the result file", current, errno);
        if (static_cast<std::size_t>(size) >= link.size())
            return systemFailure("Unable to read the link named as the result file", current, ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(size));
        current = !link.empty() && link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
    return systemFailure("Unable to follow the links named as the result file", path, ELOOP);
}

} // namespace

ResultFile::~ResultFile() { discard(); }

void ResultFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    dropFromRemoval(removalSlot_);
    removalSlot_ = -1;
}

qv::ECode ResultFile::open(const std::string& path) {
    discard();
    QV_TRY(followLinks(path, target_));

    // Only a regular file is replaced; an existing one keeps its permissions.
    mode_t mode = 0666;
    struct stat status;
    if (::stat(target_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return QV_FAIL(qv::systemError, qv::withDetails("The result file is not a regular file",
                                                            {{"filename", path}, {"kind", kindOf(status.st_mode)}})
                                                .c_str());
        // Replacing goes round the file's own mode: respect it for the caller.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return systemFailure("Unable to open the result file for writing", target_, errno);
        mode = status.st_mode & 07777;
    }

    // A random name, created exclusively: no one else can have it open.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string prefix = folderOf(target_) + "/." + nameOf(target_);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        const std::string candidate = prefix + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            removalSlot_ = enterForRemoval(candidate);
            if (mode != 0666)
                (void)::fchmod(fd_, mode);
            return qv::ok;
        }
        if (errno != EEXIST)
            return systemFailure("Unable to create the result file", target_, errno);
    }
    return systemFailure("Unable to create the result file", target_, EEXIST);
}

qv::ECode ResultFile::write(const char* bytes, std::size_t size) {
    if (fd_ < 0)
        return QV_FAIL(qv::systemError, "The result file is not open");
    const WriteCall call = gWriteCall.load();
    while (size > 0) {
        const ssize_t written = call ? call(fd_, bytes, size) : ::write(fd_, bytes, size);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            const int error = written < 0 ? errno : EIO;
            discard();
            return systemFailure("Unable to write the result file", target_, error);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return qv::ok;
}

qv::ECode ResultFile::commit() {
    if (fd_ < 0)
        return QV_FAIL(qv::systemError, "The result file is not open");
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int error = errno;
        discard();
        return systemFailure("Unable to write the result file", target_, error);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        return systemFailure("Unable to replace the result file", target_, error);
    }
    temporary_.clear();
    dropFromRemoval(removalSlot_);
    removalSlot_ = -1;
    return qv::ok;
}

qv::ECode writeResultFile(const std::string& path, const std::string& bytes) {
    ResultFile file;
    QV_TRY(file.open(path));
    QV_TRY(file.write(bytes.data(), bytes.size()));
    QV_TRY(file.commit());
    return qv::ok;
}

void setResultWriteCall(WriteCall call) { gWriteCall.store(call); }

} // namespace primitive
