#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_RESULT_FILE_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_RESULT_FILE_H

// Writing a result file so that a failure never leaves a partial or damaged
// result: the bytes go to a new file beside the result, which replaces the
// result by a rename once every byte is written and the file is closed.
//
//   QV_TRY(primitive::writeResultFile(path, bytes));
//
// A symbolic link named as the result is followed: the file it points to is
// replaced in its own folder and the link stays; in a sticky folder all may
// write to, only a link of the caller or of the folder's owner is followed
// (another is refused with qv::inaccessible). A result path that exists
// and is not a regular file (a folder, device, FIFO or socket) is refused
// and left as it is, and so is one the caller may not write. An existing
// result keeps its permission bits. The temporary file is removed by
// SIGTERM, SIGINT and SIGHUP once primitive::removeOnSignals ran; it is
// locked while its run lives, and the next result written in the folder
// removes those of killed runs.

#include "core/error/object/error.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace primitive {

class ResultFile {
public:
    ResultFile() = default;
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    // Removes the temporary file unless commit succeeded.
    ~ResultFile();

    // Creates the temporary file for the result at path. qv::systemError when the path
    // is not a regular file, has too many links, is not writable by the caller
    // or the file cannot be created; qv::inaccessible for a link another user
    // planted in a shared sticky folder.
    [[nodiscard]] qv::ECode open(const std::string& path);
    // Appends bytes to the temporary file; qv::systemError when writing fails.
    [[nodiscard]] qv::ECode write(const char* bytes, std::size_t size);
    // Closes the temporary file and puts it in the result's place; qv::systemError on failure.
    [[nodiscard]] qv::ECode commit();

    // The file the result replaces, links resolved.
    const std::string& target() const { return target_; }

private:
    void discard();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int removalSlot_ = -1;
};

// Follows the links of a result path as ResultFile::open does, creating
// nothing: a run refuses a link it would not follow before it does the work.
[[nodiscard]] qv::ECode checkResultLinks(const std::string& path);

// Writes bytes as the whole new content of the result file at path.
[[nodiscard]] qv::ECode writeResultFile(const std::string& path, const std::string& bytes);

// For tests: the write call of result files; null restores write(2).
typedef ssize_t (*WriteCall)(int fd, const void* bytes, std::size_t size);
void setResultWriteCall(WriteCall call);

} // namespace primitive

#endif
