#ifndef DOVETEL_ZIP_ARCHIVE_ARCHIVE_IO_H
#define DOVETEL_ZIP_ARCHIVE_ARCHIVE_IO_H

// Helpers shared by the archive reader and writer: file functions that give
// the zip library an already opened descriptor, and entry-name checks.

#include <minizip/ioapi.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // Reads are served from memory where they can be: from a copy of the
    // archive's tail (its central directory, read once) and from a window
    // of recently read bytes, refilled one block at a time. The library
    // reads headers a few bytes at a time. Only for streams never written.
    std::string pinned;
    std::uint64_t pinnedStart = 0;
    std::vector<char> window; // its size is the block size; empty: no window
    std::uint64_t windowStart = 0;
    std::size_t windowFill = 0;
    // Reads within [directoryStart, directoryEnd) have a window of their
    // own, so that reading an entry's local header does not drop the
    // directory records read around it.
    std::uint64_t directoryStart = 0;
    std::uint64_t directoryEnd = 0;
    std::vector<char> directoryWindow;
    std::uint64_t directoryWindowStart = 0;
    std::size_t directoryWindowFill = 0;
    // The library's close leaves the descriptor to the owner, which still
    // writes after it.
    bool keepOpen = false;

    // Writes are gathered here, for pendingStart on, and reach the file in
    // large pieces: the library writes each header field by field and
    // patches a header it wrote a moment before. Flushed before a read, a
    // seek from the end and the close.
    std::string pending;
    std::uint64_t pendingStart = 0;
};

// Reads up to size bytes at offset, retrying short reads; the count read,
// or -1 with errno set.
long long preadFully(int fd, void* buffer, std::size_t size, std::uint64_t offset);

// Reads at offset through the stream's memory, as the library does; the
// count read (short at the end of the file or on an error).
std::size_t readThrough(FdStream& stream, std::uint64_t offset, void* buffer, std::size_t size);

// Writes at offset as the library does (a failure is kept in error).
void writeThrough(FdStream& stream, std::uint64_t offset, const void* buffer, std::size_t size);

// Writes the gathered bytes to the file (a failure is kept in error).
void flushWrites(FdStream& stream);

// Turns on the window of a stream used for reading only.
void enableReadWindow(FdStream& stream, std::size_t blockSize);
// Gives the reads within [start, end) a window of their own.
void enableDirectoryWindow(FdStream& stream, std::uint64_t start, std::uint64_t end, std::size_t blockSize);

// What the end records of an archive declare about its central directory:
// the Zip64 record's values where a locator stands before the end record.
struct DirectoryRecord {
    bool found = false; // an end record was found
    bool zip64 = false;
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// Keeps the tail of the file in memory: the end record and, when it is
// no larger than maxPinned, the central directory before it, in one read;
// tells what the end records declare. False when the file cannot be read.
bool pinArchiveTail(FdStream& stream, std::uint64_t fileSize, std::uint64_t maxPinned, DirectoryRecord& directory);

// File functions over an FdStream: the "file name" handed to the library's
// open call is the FdStream itself, so the library never opens a path.
void fillFdFileFunctions(zlib_filefunc64_def& functions);

// Flushes the gathered writes and closes the descriptor; false, with errno
// kept in error, when either fails.
bool closeKeepingError(FdStream& stream);

// Closes the descriptor when the library did not (a failed open), dropping
// gathered writes; never fails.
void closeQuietly(FdStream& stream);

// True when the file is an archive without entries: only the end record,
// at offset 0, which the zip library cannot find.
bool isEmptyArchive(int fd, std::uint64_t size);

// Little-endian fields of zip records.
std::uint16_t get16(const unsigned char* p);
std::uint32_t get32(const unsigned char* p);
std::uint64_t get64(const unsigned char* p);
void put16(unsigned char* p, std::uint16_t value);
void put32(unsigned char* p, std::uint32_t value);
void put64(unsigned char* p, std::uint64_t value);

// Record signatures and sizes (without variable fields).
const std::uint32_t kEndRecordSignature = 0x06054b50u;
const std::uint32_t kZip64EndRecordSignature = 0x06064b50u;
const std::uint32_t kZip64LocatorSignature = 0x07064b50u;
const std::size_t kEndRecordSize = 22;
const std::size_t kZip64EndRecordSize = 56;
const std::size_t kZip64LocatorSize = 20;
const std::size_t kDirectoryHeaderSize = 46;

// Why an entry name (the stored name, without a leading '/') is refused, or
// null when it is acceptable: empty, NUL, backslash, absolute, "..".
const char* refusedNameReason(std::string_view name);

// The name for a message: control bytes become \xNN.
std::string printable(std::string_view name);
// The "path" detail of a message about an entry: its printable name.
std::pair<const char*, std::string> pathDetail(const std::string& name);

// "zlib library returned an error " and the result.
std::string zlibMessage(int result);

// The text of an errno value.
std::string describeErrno(int error);

} // namespace detail
} // namespace zip

#endif
