#ifndef DOVETEL_ZIP_OBJECT_ZIP_BINARY_H
#define DOVETEL_ZIP_OBJECT_ZIP_BINARY_H

// One file entry of a zip archive as a binary: its checksum is the stored
// CRC-32, its size the uncompressed size. The bytes are inflated from the
// archive's shared reader on the first request and cached; clones share
// the reader, the lock and the cache.

#include "zip/object/zip_binary-partial.h"

namespace zip {

class ZipArchiveReader;
typedef boost::shared_ptr<ZipArchiveReader> ZipArchiveReaderSPtr;

class ZipBinary : public ZipBinaryPartial {
public:
    // The cached or preset bytes; else 111 without a path or reader, or the
    // reader's code when the entry cannot be inflated (the cache then stays
    // empty).
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;

    // The reader of the archive holding the entry; set by the creator right
    // after finalize, before the object is shared.
    const ZipArchiveReaderSPtr& reader() const { return mReader; }
    void setReader(const ZipArchiveReaderSPtr& reader) { mReader = reader; }

protected:
    friend class ZipBinaryPartial;
    friend class ZipBinaryPartial::Builder;

    ZipBinary() = default;
    ZipBinary(const ZipBinary&) = default;

private:
    ZipArchiveReaderSPtr mReader;
};

} // namespace zip

#endif
