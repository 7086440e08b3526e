/*
 * Declares what a file binary stores, a single local path, and the builder that sets it. The field
 * list is a macro that takes X, so the class and its builder expand the same list and a field
 * added there reaches both.
 */
#ifndef DOVETEL_ORVEK_OBJECT_FILE_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_FILE_BINARY_PARTIAL_H

// Field layer of file binaries: the local file that holds the bytes.

#include "core/primitive/system/local_path.h"
#include "orvek/object/binary.h"

namespace orvek {

class FileBinary;
typedef boost::shared_ptr<FileBinary> FileBinarySPtr;

#define ORVEK_FILE_BINARY_FIELDS(X) X(FIELD, primitive::LocalPathSPtr, path, )

class FileBinaryPartial : public Binary {
    ORVEK_PARTIAL_DECLARATIONS(FileBinary, FileBinarySPtr)

public:
    class Builder;

protected:
    FileBinaryPartial() = default;
    FileBinaryPartial(const FileBinaryPartial&) = default;

    ORVEK_FIELDS(ORVEK_FILE_BINARY_FIELDS)
};

class FileBinaryPartial::Builder : public BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(FileBinary, FileBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(FileBinaryPartial, ORVEK_FILE_BINARY_FIELDS)
};

} // namespace orvek

#endif
