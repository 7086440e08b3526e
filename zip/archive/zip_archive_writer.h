#ifndef DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_WRITER_H
#define DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_WRITER_H

// Writes a new zip archive entry by entry (deflate, default level). Entries
// keep the order of the add calls; with the same entries and times the
// archive is the same, byte for byte. Complete only after a successful close,
// which adds Zip64 end records to an archive of 65,535 entries or more.

#include "core/error/object/error.h"
#include "core/primitive/data/byte_reader.h"
#include "core/primitive/system/local_path.h"
#include "zip/archive/zip_path.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace zip {

// An entry's content deflated as add deflates it, ready for addDeflated;
// made on any thread, so that entries are deflated in parallel.
struct DeflatedEntry {
    std::string data;       // raw deflate stream
    std::uint32_t crc = 0;  // CRC-32 of the content
    std::uint64_t size = 0; // of the content
    bool text = false;      // zlib took the content for text (stored as an attribute)
};

// Deflates all the reader gives. qv::invalidArgument at 4 GiB of content or more; the
// reader's failures.
[[nodiscard]] qv::ECode deflateEntry(primitive::ByteReader& content, DeflatedEntry& entry);

class ZipArchiveWriter;
typedef boost::shared_ptr<ZipArchiveWriter> ZipArchiveWriterSPtr;

class ZipArchiveWriter {
public:
    // The time of entries added without one: 1980-01-01 00:00:00, the
    // earliest an archive can store, so that output does not depend on the clock.
    static const boost::posix_time::ptime& theFixedEntryTime();

    ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;
    // Closes a still open archive; the result is dropped.
    ~ZipArchiveWriter();

    // Creates the archive, replacing a regular file already there. qv::inaccessible
    // "error opening file" when it cannot be created or is not a regular
    // file (a link is not followed); qv::alreadyExists when this writer already holds one.
    [[nodiscard]] qv::ECode open(const primitive::LocalPathSPtr& file);

    // Adds one entry at path ("/" first) stamped with time (local, whole
    // seconds, 1980 to 2107). qv::inaccessible for an empty path or one without a leading
    // '/'; qv::invalidArgument for a refused name (as the reader refuses them), a folder
    // name, a time outside that range or 4 GiB of bytes or more; qv::alreadyExists for a
    // name already added. A failure while writing gives qv::systemError (or the library's
    // code), and every later add and the close fail too.
    [[nodiscard]] qv::ECode add(const ZipPathSPtr& path, boost::posix_time::ptime time, const std::string& bytes);
    // The same at theFixedEntryTime.
    [[nodiscard]] qv::ECode add(const ZipPathSPtr& path, const std::string& bytes);
    // The same with content deflated beforehand: the archive is byte for
    // byte the one add writes.
    [[nodiscard]] qv::ECode addDeflated(const ZipPathSPtr& path, boost::posix_time::ptime time,
                                        const DeflatedEntry& entry);
    // The same with the reader's content, deflated and written block by
    // block as it is read, so that it is never held whole; a failure of the
    // reader fails the add, and the archive, like a failed write.
    [[nodiscard]] qv::ECode addFrom(const ZipPathSPtr& path, boost::posix_time::ptime time,
                                    primitive::ByteReader& content);

    // Writes the central directory and closes the file; the handle is
    // released whatever the outcome. Any write or close failure is reported.
    [[nodiscard]] qv::ECode close();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zip

#endif
