#ifndef DOVETEL_ZIP_ARCHIVE_ARCHIVE_IO_H
#define DOVETEL_ZIP_ARCHIVE_ARCHIVE_IO_H

// Helpers shared by the archive reader and writer: file functions that give
// the zip library an already opened descriptor, and entry-name checks.

#include <minizip/ioapi.h>

#include <cstdint>
#include <string>
#include <utility>

namespace zip {
namespace detail {

// One open file as the zip library sees it. The owner keeps it alive until
// the library has closed it; the library's close only closes the descriptor.
// A failed write is not told to the library: the owner checks error after
// every library call that writes.
struct FdStream {
    int fd = -1;
    std::uint64_t offset = 0;
    int error = 0; // errno of the first failed call, 0 when none
};

// File functions over an FdStream: the "file name" handed to the library's
// open call is the FdStream itself, so the library never opens a path.
void fillFdFileFunctions(zlib_filefunc64_def& functions);

// Closes the descriptor when the library did not (a failed open); never fails.
void closeQuietly(FdStream& stream);

// True when the file is an archive without entries: only the end record,
// at offset 0, which the zip library cannot find.
bool isEmptyArchive(int fd, std::uint64_t size);

// Why an entry name (the stored name, without a leading '/') is refused, or
// null when it is acceptable: empty, NUL, backslash, absolute, "..".
const char* refusedNameReason(const std::string& name);

// The name for a message: control bytes become \xNN.
std::string printable(const std::string& name);
// The "path" detail of a message about an entry: its printable name.
std::pair<const char*, std::string> pathDetail(const std::string& name);

// "zlib library returned an error " and the result.
std::string zlibMessage(int result);

// The text of an errno value.
std::string describeErrno(int error);

} // namespace detail
} // namespace zip

#endif
