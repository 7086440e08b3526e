#ifndef DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_WRITER_H
#define DOVETEL_ZIP_ARCHIVE_ZIP_ARCHIVE_WRITER_H

// Writes a new zip archive entry by entry (deflate, default level). Entries
// keep the order of the add calls; with the same entries and times the
// archive is the same, byte for byte. Complete only after a successful close.

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"
#include "zip/object/zip_path.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace zip {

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

    // Writes the central directory and closes the file; the handle is
    // released whatever the outcome. Any write or close failure is reported.
    [[nodiscard]] qv::ECode close();

private:
    class Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace zip

#endif
