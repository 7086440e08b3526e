#ifndef DOVETEL_ZIP_OBJECT_ZIP_BINARY_H
#define DOVETEL_ZIP_OBJECT_ZIP_BINARY_H

// One file entry of a zip archive as a binary: its checksum is the stored
// CRC-32, its size the uncompressed size. obtainData inflates the bytes from
// the archive's shared reader on the first request and caches them; clones
// share the reader, the lock and the cache. Comparing and copying entries
// streams them instead, never holding a whole entry.

#include "zip/object/zip_binary-partial.h"

namespace zip {

class ZipArchiveReader;
typedef boost::shared_ptr<ZipArchiveReader> ZipArchiveReaderSPtr;

class ZipBinary : public ZipBinaryPartial {
public:
    // The cached or preset bytes; else qv::null without a path or reader, or
    // the reader's code when the entry cannot be inflated (the cache then
    // stays empty).
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;
    // The cached bytes, or the entry inflated block by block (not cached);
    // the reader's failures.
    [[nodiscard]] qv::ECode openReader(primitive::ByteReaderUPtr& reader) const override;

    // Forgets the inflated bytes of an entry read from its archive, once
    // the caller has what it needed of them: a later obtainData inflates
    // them again. Preset bytes, which have no archive, are kept.
    void releaseData() const;

    // The reader of the archive holding the entry; set by the creator right
    // after finalize, before the object is shared.
    const ZipArchiveReaderSPtr& reader() const { return reader_; }
    void setReader(const ZipArchiveReaderSPtr& reader) { reader_ = reader; }

protected:
    // Entries stored alike are equal without inflating either; otherwise
    // the contents are streamed and compared.
    [[nodiscard]] qv::ECode sameContent(const orvek::Binary& other, bool& equal) const override;

    friend class ZipBinaryPartial;
    friend class ZipBinaryPartial::Builder;

    ZipBinary() = default;
    ZipBinary(const ZipBinary&) = default;

private:
    ZipArchiveReaderSPtr reader_;
    // The bytes obtainData inflated into the cache, told apart from preset ones.
    mutable const primitive::Data* inflated_ = nullptr;
};

} // namespace zip

#endif
