#include "core/primitive/system/temp_local_file.h"

#include "core/error/qverror.h"
#include "core/primitive/system/signal_removal.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace primitive {

namespace {

// Names tried before createByPattern gives up on a pattern with '%'.
const int kMaxAttempts = 100;

std::string describeErrno(int error) { return std::system_category().message(error); }

// Closes a descriptor when it goes out of scope.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    // Gives the descriptor up without closing it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The pid of the process that made its own folder (a forked child has not);
// before that a folder named by the pid is a leftover of an earlier process.
std::atomic<pid_t> gProcessFolderMadeBy{0};
// A descriptor of the process's folder holding a shared lock on it while
// the process lives: a run in another pid namespace may take the pid for
// a dead one, but cannot take the lock. -1 when the folder cannot be locked.
int gProcessFolderLock = -1;
// Guards the making of the process's folder and its lock.
std::mutex gProcessFolderMutex;

bool processFolderMade() { return gProcessFolderMadeBy.load() == ::getpid(); }

// A folder name made of digits only: the pid of the process that made it.
bool pidOfName(const char* name, pid_t& pid) {
    if (!*name || std::strlen(name) > 9)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    pid = static_cast<pid_t>(std::atol(name));
    return pid > 0;
}

bool processIsGone(pid_t pid) {
    if (pid == ::getpid())
        return !processFolderMade();
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Opens the per-user folder (made when missing) without following a link,
// and checks that it is private to this user. dir receives its path.
qv::ECode openPrivateDirectory(std::string& dir, int& fd) {
    std::string base;
    QV_TRY(systemTempDirectory(base));
    const uid_t uid = ::geteuid();
    const std::string path = base + "/dovetel-" + std::to_string(uid);

    const bool made = ::mkdir(path.c_str(), 0700) == 0;
    const int mkdirError = errno;
    if (!made && mkdirError != EEXIST) {
        const std::string message = "Cannot create the temporary directory " + path + ": " + describeErrno(mkdirError);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    const int opened = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        // A link or anything but a directory in its place is refused.
        const bool refused = error == ELOOP || error == ENOTDIR;
        const std::string message = (refused ? "The temporary directory is not a directory: "
                                             : "Cannot open the temporary directory ") +
                                    path + (refused ? "" : ": " + describeErrno(error));
        return QV_FAIL(refused ? qv::inaccessible : qv::systemError, message.c_str());
    }
    FdGuard guard(opened);
    struct stat info;
    if (::fstat(opened, &info) != 0) {
        const int error = errno;
        const std::string message = "Cannot inspect the temporary directory " + path + ": " + describeErrno(error);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
        const std::string message = "The temporary directory is not private to the current user: " + path;
        return QV_FAIL(qv::inaccessible, message.c_str());
    }
    // A strict umask may have taken the owner's own rights.
    if (made && (info.st_mode & 0700) != 0700 && ::fchmod(opened, 0700) != 0) {
        const int error = errno;
        const std::string message = "Cannot set the mode of the temporary directory " + path + ": " + describeErrno(error);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    dir = path;
    fd = guard.release();
    return qv::ok;
}

// Opens the folder name inside the private one, made when missing.
qv::ECode openFolderIn(int privateFd, const std::string& name, const std::string& path, int& fd) {
    if (::mkdirat(privateFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        const std::string message = "Cannot create the temporary directory " + path + ": " + describeErrno(error);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    // Inside a private folder only this user can have put anything there.
    fd = ::openat(privateFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const std::string message = "Cannot open the temporary directory " + path + ": " + describeErrno(error);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    return qv::ok;
}

// Makes the process's folder and takes its lock. A run removing leftovers
// holds the lock of the folder it removes: waiting for it, then finding the
// folder gone, makes a new one.
qv::ECode makeProcessFolder(int privateFd, const std::string& name, const std::string& path) {
    const int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = -1;
        QV_TRY(openFolderIn(privateFd, name, path, fd));
        FdGuard guard(fd);
        int locked;
        while ((locked = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        struct stat info;
        if (::fstat(fd, &info) == 0 && info.st_nlink == 0)
            continue;
        // A file system without locks: the folder goes unlocked, and no
        // run can take it for a leftover either. A forked child leaves the
        // descriptor it inherited to its parent.
        if (locked == 0)
            gProcessFolderLock = guard.release();
        setFolderForRemoval(path);
        gProcessFolderMadeBy.store(::getpid());
        return qv::ok;
    }
    const std::string message = "Cannot keep the temporary directory " + path + ": it was removed while being made";
    return QV_FAIL(qv::systemError, message.c_str());
}

// Opens this process's folder inside the private one, made when missing.
qv::ECode openProcessDirectory(std::string& dir, int& fd) {
    std::string privateDir;
    int privateFd = -1;
    QV_TRY(openPrivateDirectory(privateDir, privateFd));
    FdGuard privateGuard(privateFd);
    const std::string name = std::to_string(::getpid());
    const std::string path = privateDir + '/' + name;
    if (!processFolderMade()) {
        std::lock_guard<std::mutex> lock(gProcessFolderMutex);
        if (!processFolderMade())
            QV_TRY(makeProcessFolder(privateFd, name, path));
    }
    QV_TRY(openFolderIn(privateFd, name, path, fd));
    dir = path;
    return qv::ok;
}

// Whether no process holds the lock of the folder: true with the lock taken
// on fd, which the caller closes once the folder is gone. A folder that
// cannot be locked counts as held.
bool lockLeftover(int privateFd, const char* name, int& fd) {
    fd = ::openat(privateFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(fd);
    fd = -1;
    return false;
}

} // namespace

qv::ECode systemTempDirectory(std::string& dir) {
    boost::system::error_code ec;
    const boost::filesystem::path given = boost::filesystem::temp_directory_path(ec);
    if (!ec) {
        dir = given.string();
        return qv::ok;
    }
    // A variable naming no folder (missing, a file, empty) is passed over.
    const char* const fallback = "/tmp";
    struct stat info;
    if (::stat(fallback, &info) == 0 && S_ISDIR(info.st_mode)) {
        dir = fallback;
        return qv::ok;
    }
    const std::string message = std::string("No system temporary directory: ") + ec.message() + "; " + fallback +
                                " is not a directory";
    return QV_FAIL(qv::systemError, message.c_str());
}

qv::ECode privateTempDirectory(std::string& dir) {
    int fd = -1;
    QV_TRY(openPrivateDirectory(dir, fd));
    ::close(fd);
    return qv::ok;
}

qv::ECode removeLeftoverTemporaries() {
    std::string dir;
    int fd = -1;
    QV_TRY(openPrivateDirectory(dir, fd));
    DIR* const listing = ::fdopendir(fd);
    if (!listing) {
        const int error = errno;
        ::close(fd);
        const std::string message = "Cannot list the temporary directory " + dir + ": " + describeErrno(error);
        return QV_FAIL(qv::systemError, message.c_str());
    }
    // A folder goes when its pid names no process here and no process
    // anywhere holds its lock; it is removed with the lock held.
    std::vector<std::pair<std::string, int>> gone;
    while (const dirent* entry = ::readdir(listing)) {
        pid_t pid = 0;
        struct stat info;
        int locked = -1;
        if (pidOfName(entry->d_name, pid) && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && processIsGone(pid) && lockLeftover(fd, entry->d_name, locked))
            gone.emplace_back(dir + '/' + entry->d_name, locked);
    }
    ::closedir(listing);
    // Links inside are removed, never followed; what cannot go stays.
    for (const auto& folder : gone) {
        boost::system::error_code ec;
        boost::filesystem::remove_all(folder.first, ec);
        ::close(folder.second);
    }
    return qv::ok;
}

qv::ECode startTemporaries() {
    QV_TRY(removeLeftoverTemporaries());
    removeOnSignals();
    return qv::ok;
}

void endTemporaries() {
    if (!processFolderMade())
        return;
    std::string dir;
    if (qv::isError(privateTempDirectory(dir))) {
        qv::ignoreError();
        return;
    }
    // Only an empty folder goes: a file still in use keeps it, and so does
    // its lock until the process ends.
    std::lock_guard<std::mutex> lock(gProcessFolderMutex);
    if (::rmdir((dir + '/' + std::to_string(::getpid())).c_str()) != 0)
        return;
    if (gProcessFolderLock >= 0)
        ::close(gProcessFolderLock);
    gProcessFolderLock = -1;
    gProcessFolderMadeBy.store(0);
}

TempLocalFile::~TempLocalFile() {
    // A file that is gone already is fine; one that cannot be removed stays.
    if (created_ && localPath_)
        ::unlink(localPath_->value().c_str());
    dropFromRemoval(removalSlot_);
}

qv::ECode TempLocalFile::createByPattern(const std::string& pattern, TempLocalFileSPtr& result) {
    if (pattern.empty() || pattern.find('/') != std::string::npos || pattern == gDot || pattern == gDotDot ||
        pattern.find('\0') != std::string::npos) {
        const std::string message = "Not a file name pattern: " + pattern;
        return QV_FAIL(qv::invalidArgument, message.c_str());
    }

    std::string dir;
    int dirFd = -1;
    QV_TRY(openProcessDirectory(dir, dirFd));
    FdGuard dirGuard(dirFd);

    const int attempts = pattern.find('%') == std::string::npos ? 1 : kMaxAttempts;
    std::string path;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        boost::system::error_code ec;
        const std::string name = boost::filesystem::unique_path(pattern, ec).string();
        if (ec) {
            const std::string message = "Cannot make a random file name: " + ec.message();
            return QV_FAIL(qv::systemError, message.c_str());
        }
        path = dir + '/' + name;
        // Everything that can throw is made before the file exists.
        TempLocalFileSPtr file(new TempLocalFile);
        file->localPath_ = LocalPathFactory::create(path);
        file->hasBits_ |= bitmask_localPath;

        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST || error == EINTR)
                continue;
            const std::string message = "Cannot create the temporary file " + path + ": " + describeErrno(error);
            return QV_FAIL(qv::systemError, message.c_str());
        }
        file->created_ = true;
        file->removalSlot_ = enterForRemoval(path);
        // The umask may have taken the owner's write right; the caller writes it.
        ::fchmod(fd, 0600);
        ::close(fd);
        result = std::move(file);
        return qv::ok;
    }
    const std::string message = "No free temporary file name for the pattern " + pattern + " (last tried " + path + ")";
    return QV_FAIL(qv::alreadyExists, message.c_str());
}

TempLocalFilePartial::Builder::Builder() : object_(new TempLocalFile) {}

TempLocalFilePartial::Builder::Builder(TempLocalFile* object) : object_(object) {}

TempLocalFilePartial::Builder::~Builder() = default;

TempLocalFilePartial::Builder& TempLocalFilePartial::Builder::set_localPath(LocalPathSPtr localPath) {
    *mutable_localPath() = std::move(localPath);
    return *this;
}

LocalPathSPtr* TempLocalFilePartial::Builder::mutable_localPath() {
    assert(object_ && "builder already finalized");
    object_->hasBits_ |= bitmask_localPath;
    return &object_->localPath_;
}

TempLocalFileSPtr TempLocalFilePartial::Builder::finalize() {
    return TempLocalFileSPtr(object_.release());
}

} // namespace primitive
