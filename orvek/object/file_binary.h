#ifndef DOVETEL_ORVEK_OBJECT_FILE_BINARY_H
#define DOVETEL_ORVEK_OBJECT_FILE_BINARY_H

// A binary whose bytes are a local file, read whole on the first request
// and cached: every later request, on any thread, gets the same data.

#include "orvek/object/file_binary-partial.h"

namespace orvek {

class FileBinary : public FileBinaryPartial {
public:
    // qv::null without a path; qv::inaccessible when the path is not a regular file (a folder,
    // a FIFO, a device: never read); qv::systemError when the file cannot be opened or read (the
    // cache then stays empty and a later call tries again).
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;
    // Files up to this size are read whole once and cached when first read
    // through openReader; larger ones are streamed every time.
    static const std::uint64_t theCachedSizeLimit = std::uint64_t(16) << 20;

    // The cached bytes, or the file read as theCachedSizeLimit says; the
    // failures of obtainData.
    [[nodiscard]] qv::ECode openReader(primitive::ByteReaderUPtr& reader) const override;

    // The whole input file of a document as one binary; nothing is read yet.
    // qv::null without a path, qv::notFound "File not found" when nothing is there, qv::inaccessible
    // when it is not a regular file (a folder, a FIFO, a device).
    [[nodiscard]] static qv::ECode wholeFile(const primitive::LocalPathSPtr& path,
                                             const ObjectPartial::ESourceId& source,
                                             const DescriptorSPtr& descriptor, ObjectSPtr& object);

protected:
    friend class FileBinaryPartial;
    friend class FileBinaryPartial::Builder;

    FileBinary() = default;
    FileBinary(const FileBinary&) = default;
};

} // namespace orvek

#endif
