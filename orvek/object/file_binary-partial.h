#ifndef DOVETEL_ORVEK_OBJECT_FILE_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_FILE_BINARY_PARTIAL_H

// Generated layer of file binaries: the local file that holds the bytes.

#include "core/primitive/system/local_path.h"
#include "orvek/object/binary.h"

namespace orvek {

class FileBinary;
typedef boost::shared_ptr<FileBinary> FileBinarySPtr;

class FileBinaryPartial : public Binary {
    ORVEK_PARTIAL_DECLARATIONS(FileBinary, FileBinarySPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_path = 0x1u;

    const primitive::LocalPathSPtr& path() const { return path_; }
    bool exist_path() const { return (hasBits_ & bitmask_path) != 0; }

protected:
    FileBinaryPartial() = default;
    FileBinaryPartial(const FileBinaryPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    primitive::LocalPathSPtr path_;
};

class FileBinaryPartial::Builder : public BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(FileBinary, FileBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    Builder& set_path(const primitive::LocalPathSPtr& value);
    Builder& clear_path();
};

} // namespace orvek

#endif
