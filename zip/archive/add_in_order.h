#ifndef DOVETEL_ZIP_ARCHIVE_ADD_IN_ORDER_H
#define DOVETEL_ZIP_ARCHIVE_ADD_IN_ORDER_H

// Adds many entries to an archive in their order while tasks of a pool
// deflate the next ones ahead of the writing.

#include "core/error/object/error.h"
#include "core/primitive/data/byte_reader.h"
#include "zip/archive/zip_path.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace tpool {
class ThreadPool;
} // namespace tpool

namespace zip {

class ZipArchiveWriter;

// The pool tasks a merge gives the writing of its result.
const int theDeflateHelpers = 2;

struct EntryToAdd {
    ZipPathSPtr path;
    std::uint64_t size = 0; // the content's expected size, to plan the work
    // Opens a reader of the content; called on any thread, once.
    std::function<qv::ECode(primitive::ByteReaderUPtr&)> open;
};

// Adds every entry at `time`, in order. Up to `helpers` tasks of the pool
// deflate entries ahead of the writer, within a bounded number of entries
// and bytes; the calling thread deflates too, and large entries are
// deflated as they are written. The archive is the same, byte for byte, for
// any number of helpers and the same as add writes. Answers the failure of
// the first entry, in entry order, that fails; no later entry is added.
[[nodiscard]] qv::ECode addInOrder(ZipArchiveWriter& writer, const std::vector<EntryToAdd>& entries,
                                   boost::posix_time::ptime time, const boost::shared_ptr<tpool::ThreadPool>& pool,
                                   int helpers);

} // namespace zip

#endif
