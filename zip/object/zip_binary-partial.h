#ifndef DOVETEL_ZIP_OBJECT_ZIP_BINARY_PARTIAL_H
#define DOVETEL_ZIP_OBJECT_ZIP_BINARY_PARTIAL_H

// Generated layer of archive entries: the entry's path inside the archive.

#include "orvek/object/binary.h"
#include "zip/object/zip_path.h"

namespace zip {

class ZipBinary;
typedef boost::shared_ptr<ZipBinary> ZipBinarySPtr;

class ZipBinaryPartial : public orvek::Binary {
    ORVEK_PARTIAL_DECLARATIONS(ZipBinary, ZipBinarySPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_path = 0x1u;

    // '/' first.
    const ZipPathSPtr& path() const { return path_; }
    bool exist_path() const { return (hasBits_ & bitmask_path) != 0; }

protected:
    ZipBinaryPartial() = default;
    ZipBinaryPartial(const ZipBinaryPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    ZipPathSPtr path_;
};

class ZipBinaryPartial::Builder : public orvek::BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(ZipBinary, ZipBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    Builder& set_path(const ZipPathSPtr& value);
    Builder& clear_path();
};

} // namespace zip

#endif
