#ifndef DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_READER_H
#define DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_READER_H

// Reads the file entries of an existing zip archive, whole into memory or
// streamed block by block, one entry or many at a time. The archive is
// untrusted: entry names are checked, declared sizes only bound what is
// inflated, and nothing is written to disk.

#include "core/error/object/error.h"
#include "core/primitive/data/byte_reader.h"
#include "core/primitive/system/local_path.h"
#include "zip/archive/shared_paths.h"
#include "zip/archive/zip_path.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zip {

class ZipArchiveReader;
typedef boost::shared_ptr<ZipArchiveReader> ZipArchiveReaderSPtr;

// The bytes that the readers sharing it may inflate in total, counted by
// the declared size of every entry read, each time it is read.
class InflationBudget {
public:
    explicit InflationBudget(std::uint64_t limit) : limit_(limit) {}
    std::uint64_t limit() const { return limit_; }
    // Whether size more bytes stay within the limit.
    bool fits(std::uint64_t size) const;
    // Counts size bytes; false, counting nothing, when they would pass the limit.
    bool take(std::uint64_t size);

private:
    const std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};
typedef std::shared_ptr<InflationBudget> InflationBudgetSPtr;

class ZipArchiveReader {
public:
    // One file entry of the archive.
    struct Files {
        ZipPathSPtr path;               // "/" and the stored name
        std::uint64_t crc = 0;          // stored CRC-32
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        boost::posix_time::ptime modified; // stored local time; not_a_date_time when invalid
    };

    // Bounds on what one reader inflates; an entry or a total above them is
    // refused with qv::invalidDataFormat.
    struct Limits {
        std::uint64_t maxEntrySize = theDefaultMaxEntrySize;
        std::uint64_t maxTotalSize = theDefaultMaxTotalSize; // over every read, unless a budget is shared
        std::uint64_t maxEntries = theDefaultMaxEntries;
    };
    static const std::uint64_t theDefaultMaxEntrySize = std::uint64_t(1) << 30;
    static const std::uint64_t theDefaultMaxTotalSize = std::uint64_t(4) << 30;
    static const std::uint64_t theDefaultMaxEntries = 500000;

    ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;
    // Closes a still open archive.
    ~ZipArchiveReader();

    // Set before the reader is shared. Setting limits gives the reader a
    // budget of its own of maxTotalSize.
    void setLimits(const Limits& limits);
    const Limits& limits() const;
    // Counts what this reader inflates against a budget shared with the
    // readers of the other inputs of a run.
    void shareBudget(const InflationBudgetSPtr& budget);
    // Takes the entry paths from a table shared with the readers of the
    // other inputs of a run, so that a name they share is held once. Set
    // before the entries are listed.
    void sharePaths(const SharedPathsSPtr& paths);

    // Opens the archive. qv::inaccessible "The file either doesn't exist or is not valid"
    // when it cannot be opened or is no archive, qv::inaccessible when it is not a regular
    // file (a folder, a FIFO, a device is never read), qv::alreadyExists when this reader
    // already holds an archive.
    [[nodiscard]] qv::ECode open(const primitive::LocalPathSPtr& file);

    // The file entries sorted by path bytes; folders are skipped. The whole
    // directory is checked first: qv::invalidDataFormat naming the entry for an empty,
    // absolute, NUL, backslash, ".." or duplicate name.
    [[nodiscard]] qv::ECode getZipFiles(std::vector<Files>& files);

    // Replaces bytes with the inflated content of the entry at path ("/"
    // first, case-sensitive). qv::inaccessible for an empty path or one without a leading
    // '/', qv::endOf when there is no such entry, qv::invalidDataFormat for damaged data, an
    // unsupported method, encryption, a local header that names another
    // entry, or a size above the limits or unlike the declared one, qv::deserializationFailed for
    // a CRC-32 mismatch, qv::allocationFailed when memory runs out.
    [[nodiscard]] qv::ECode uncompress(const ZipPathSPtr& path, std::string& bytes);

    // A reader of the entry's content that inflates it block by block; it
    // may be read on any thread, also after this reader is closed. The
    // failures of uncompress, when opening or while reading; the size and
    // CRC-32 are checked once the end is read.
    [[nodiscard]] qv::ECode openEntry(const ZipPathSPtr& path, primitive::ByteReaderUPtr& reader);

    // Whether two entries hold the same stored data (method, compressed size
    // and compressed bytes), which proves their contents equal without
    // inflating them; false says nothing. qv::endOf or qv::invalidDataFormat as uncompress.
    [[nodiscard]] static qv::ECode sameStoredData(ZipArchiveReader& a, const ZipPathSPtr& pathA,
                                                  ZipArchiveReader& b, const ZipPathSPtr& pathB, bool& same);

    // Closes the archive; the handle is released whatever the outcome.
    [[nodiscard]] qv::ECode close();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zip

#endif
