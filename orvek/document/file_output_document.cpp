#include "orvek/document/file_output_document.h"

#include "core/error/qverror.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace bfs = boost::filesystem;

namespace orvek {

namespace {

const char kCannotSave[] = "Result file is open and can not be saved.";

std::string pathMessage(const char* text, const std::string& path) {
    return std::string(text) + ": bspath.string() = " + path;
}

// Creates a new, empty file beside `target` that no one else can have
// opened: its name is random and it is created exclusively.
int createSibling(const bfs::path& target, mode_t mode, std::string& created) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        const bfs::path candidate = target.parent_path() / ("." + target.filename().string() + suffix);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = candidate.string();
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeAll(int fd, const char* next, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

qv::ECode FileOutputDocument::save(const primitive::LocalPathSPtr& path) {
    if (!merged_ || !path)
        return QV_FAIL(qv::null, nullptr);
    // Streamed: a merged file is never held whole.
    primitive::ByteReaderUPtr reader;
    QV_TRY(merged_->openReader(reader));

    boost::system::error_code error;
    const bfs::path current = bfs::current_path(error);
    if (error)
        return QV_FAIL(qv::systemError, pathMessage("Unable to read the current directory", path->value()).c_str());
    bfs::path target = bfs::absolute(bfs::path(path->value()), current);
    if (!target.has_parent_path() || !target.has_filename() || target.filename() == "/")
        return QV_FAIL(qv::invalidArgument, pathMessage("The path is not correct", target.string()).c_str());
    // A link to a file is written through: the file it names gets the result.
    if (bfs::is_symlink(bfs::symlink_status(target, error))) {
        const bfs::path resolved = bfs::canonical(target, error);
        if (!error)
            target = resolved;
    }

    const bfs::path folder = target.parent_path();
    const bool made = bfs::create_directories(folder, error);
    if (error || (!made && !bfs::is_directory(folder, error)))
        return QV_FAIL(qv::systemError, pathMessage("Unable to create output directory", target.string()).c_str());

    // An existing result keeps its permissions; a new one gets the usual ones.
    mode_t mode = 0666;
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return QV_FAIL(qv::systemError, kCannotSave);
        mode = existing.st_mode & 07777;
    }

    std::string temporary;
    const int fd = createSibling(target, mode, temporary);
    if (fd < 0)
        return QV_FAIL(qv::systemError, kCannotSave);
    if (mode != 0666)
        (void)::fchmod(fd, mode);
    int failure = 0;
    std::vector<char> block(1 << 20);
    for (;;) {
        std::size_t got = 0;
        const qv::ECode read = reader->read(block.data(), block.size(), got);
        if (qv::isError(read)) {
            ::close(fd);
            ::unlink(temporary.c_str());
            QV_CONTEXT(pathMessage("Unable to read the merged result", target.string()).c_str());
            return read;
        }
        if (got == 0)
            break;
        if (!writeAll(fd, block.data(), got)) {
            failure = errno;
            break;
        }
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        const std::string reason = std::string("Unable to write the result file (") + std::strerror(failure) + ")";
        return QV_FAIL(qv::systemError, pathMessage(reason.c_str(), target.string()).c_str());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        const std::string reason = std::string(kCannotSave) + " (" + std::strerror(renameErrno) + ")";
        return QV_FAIL(qv::systemError, reason.c_str());
    }
    return qv::ok;
}

} // namespace orvek
