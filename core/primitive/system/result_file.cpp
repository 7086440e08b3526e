#include "core/primitive/system/result_file.h"

#include "core/error/qverror.h"
#include "core/primitive/system/signal_removal.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The kernel's protected-links rule: in a sticky folder that all may write
// to, a link is followed only when it belongs to the caller or to the
// folder's owner; another user may have planted it.
qv::ECode checkLinkOwner(const std::string& link, const struct stat& linkStatus) {
    struct stat folder;
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return systemFailure("Unable to inspect the folder of the link named as the result file", link, errno);
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid)
        return qv::ok;
    return QV_FAIL(qv::inaccessible,
                   qv::withDetails("The result file is a link another user made in a shared sticky folder; it is "
                                   "not followed",
                                   {{"filename", link}, {"owner", std::to_string(linkStatus.st_uid)}})
                       .c_str());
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
        QV_TRY(checkLinkOwner(current, status));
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

// Whether a name is one of open's temporary files: "." and the result's
// name, "." and sixteen hexadecimal digits, ".tmp".
bool isTemporaryName(const char* name) {
    const std::size_t size = std::strlen(name);
    const std::size_t suffix = 1 + 16 + 4;
    if (size < 2 + suffix || name[0] != '.' || name[size - suffix] != '.' ||
        std::strcmp(name + size - 4, ".tmp") != 0)
        return false;
    for (std::size_t i = size - suffix + 1; i < size - 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the temporary files of runs that were killed while writing a
// result in the folder: this user's, and only those whose lock no live run
// holds (open keeps its file locked). Failures leave a file where it is.
void removeStaleTemporaries(const std::string& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* const listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const uid_t uid = ::geteuid();
    while (const dirent* entry = ::readdir(listing)) {
        struct stat named;
        if (!isTemporaryName(entry->d_name) ||
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != uid)
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// Locks a temporary file just made for the run's whole life. False when a
// run removing stale files took it first (it is gone or about to go).
bool lockTemporary(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    // A file system without locks: the file goes unlocked, and is never
    // taken for a stale one either.
    struct stat status;
    return ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// The file the result replaces, links followed, and the mode of the new one.
qv::ECode resolveResultPath(const std::string& path, std::string& target, mode_t& mode) {
    QV_TRY(followLinks(path, target));

    // Only a regular file is replaced; an existing one keeps its permissions.
    mode = 0666;
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return QV_FAIL(qv::systemError, qv::withDetails("The result file is not a regular file",
                                                            {{"filename", path}, {"kind", kindOf(status.st_mode)}})
                                                .c_str());
        // Replacing goes round the file's own mode: respect it for the caller.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return systemFailure("Unable to open the result file for writing", target, errno);
        mode = status.st_mode & 07777;
    }
    return qv::ok;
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

qv::ECode checkResultLinks(const std::string& path) {
    std::string target;
    QV_TRY(followLinks(path, target));
    return qv::ok;
}

qv::ECode ResultFile::open(const std::string& path) {
    discard();
    mode_t mode = 0666;
    QV_TRY(resolveResultPath(path, target_, mode));
    removeStaleTemporaries(folderOf(target_));

    // A random name, created exclusively: no one else can have it open.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string prefix = folderOf(target_) + "/." + nameOf(target_);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        const std::string candidate = prefix + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 && !lockTemporary(fd)) {
            ::close(fd);
            continue;
        }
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
    // The lock stays with a copy of the descriptor until the rename.
    const int locked = ::dup(fd_);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int error = errno;
        discard();
        if (locked >= 0)
            ::close(locked);
        return systemFailure("Unable to write the result file", target_, error);
    }
    const int renamed = ::rename(temporary_.c_str(), target_.c_str());
    const int error = errno;
    if (locked >= 0)
        ::close(locked);
    if (renamed != 0) {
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
