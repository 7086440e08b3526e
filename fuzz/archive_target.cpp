// The archive reader over one input: open it, list it, inflate each entry
// whole and streamed. Both reads must agree: same success, same bytes.

#include "fuzz/targets.h"

#include "core/error/qverror.h"
#include "zip/archive/zip_archive_reader.h"

namespace fuzz {

namespace {

// Reads the whole entry through the streaming reader.
qv::ECode readStreamed(zip::ZipArchiveReader& reader, const zip::ZipPathSPtr& path, std::string& bytes) {
    primitive::ByteReaderUPtr stream;
    QV_TRY(reader.openEntry(path, stream));
    char buffer[4096];
    for (;;) {
        std::size_t got = 0;
        QV_TRY(stream->read(buffer, sizeof buffer, got));
        if (got == 0)
            return qv::ok;
        bytes.append(buffer, got);
    }
}

} // namespace

int runArchive(const std::uint8_t* data, std::size_t size) {
    const std::string path = writeScratch("archive.zip", data, size);
    zip::ZipArchiveReader reader;
    // Small bounds keep the fuzzer fast on bombs; what they guard is the
    // same as with the program's bounds.
    zip::ZipArchiveReader::Limits limits;
    limits.maxEntrySize = std::uint64_t(4) << 20;
    limits.maxTotalSize = std::uint64_t(16) << 20;
    reader.setLimits(limits);
    if (qv::isError(reader.open(primitive::LocalPathFactory::create(path)))) {
        qv::resetError();
        return 0;
    }
    std::vector<zip::ZipArchiveReader::Files> files;
    if (qv::isError(reader.getZipFiles(files)))
        qv::resetError();
    for (const zip::ZipArchiveReader::Files& file : files) {
        std::string whole, streamed;
        const bool wholeRead = !qv::isError(reader.uncompress(file.path, whole));
        qv::resetError();
        const bool streamRead = !qv::isError(readStreamed(reader, file.path, streamed));
        qv::resetError();
        check(wholeRead == streamRead, "whole and streamed reads disagree on success");
        if (wholeRead) {
            check(whole == streamed, "whole and streamed reads give different bytes");
            check(whole.size() == file.uncompressedSize, "inflated size differs from the listed one");
        }
    }
    if (qv::isError(reader.close()))
        qv::resetError();
    return 0;
}

} // namespace fuzz
