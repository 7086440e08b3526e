/*
 * Saves a merged binary to a local path as a stream of blocks. The path is made absolute and
 * checked, its folder is created, and only then is the result opened, so a bad path fails before
 * any output starts. The reader is opened earlier still, so a merged object without bytes creates
 * no folder. Blocks go from reader to result until a read gives nothing, and the commit comes
 * last.
 */
#include "orvek/document/file_output_document.h"

#include "core/error/qverror.h"
#include "core/primitive/system/result_file.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

namespace bfs = boost::filesystem;

namespace orvek {

namespace {

const char kCannotSave[] = "Result file is open and can not be saved.";

std::string pathMessage(const char* text, const std::string& path) {
    return qv::withDetails(text, {{"bspath.string()", path}});
}

} // namespace

qv::ECode FileOutputDocument::save(const primitive::LocalPathSPtr& path) {
    if (!merged_ || !path)
        return QV_FAIL(qv::null, "no merged object or no path to save it to");
    // Streamed: a merged file is never held whole.
    primitive::ByteReaderUPtr reader;
    QV_TRY(merged_->openReader(reader));

    boost::system::error_code error;
    const bfs::path current = bfs::current_path(error);
    if (error)
        return QV_FAIL(qv::systemError, pathMessage("Unable to read the current directory", path->value()).c_str());
    // A relative path is resolved once, so later checks and messages use the same full path:
    // "out/a.bin" in "/work" becomes "/work/out/a.bin".
    const bfs::path target = bfs::absolute(bfs::path(path->value()), current);
    if (!target.has_parent_path() || !target.has_filename() || target.filename() == "/")
        return QV_FAIL(qv::invalidArgument, pathMessage("The path is not correct", target.string()).c_str());
    const bfs::path folder = target.parent_path();
    const bool made = bfs::create_directories(folder, error);
    // create_directories also answers false for a folder that already exists, so false without an
    // error is settled by asking whether the folder is there.
    if (error || (!made && !bfs::is_directory(folder, error)))
        return QV_FAIL(qv::systemError, pathMessage("Unable to create output directory", target.string()).c_str());
    if (bfs::is_directory(target, error))
        return QV_FAIL(qv::systemError, kCannotSave);

    primitive::ResultFile result;
    QV_TRY(result.open(target.string()));
    // Left uninitialised: a small result touches a page of it, not all.
    const std::size_t blockSize = 1 << 20;
    const std::unique_ptr<char[]> block(new char[blockSize]);
    // With full reads, a file of 2.5 MiB takes writes of 1, 1 and 0.5 MiB; the fourth read gives 0
    // and ends the loop. A short read is no end, so exactly `got` bytes are written.
    for (;;) {
        std::size_t got = 0;
        QV_TRY_MSG(reader->read(block.get(), blockSize, got),
                   pathMessage("Unable to read the merged result", target.string()).c_str());
        if (got == 0)
            break;
        QV_TRY(result.write(block.get(), got));
    }
    // Reached only after every block was written; the failures above return without a commit.
    QV_TRY(result.commit());
    return qv::ok;
}

} // namespace orvek
