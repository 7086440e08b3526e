/*
 * Declares the path field that an archive entry adds to a binary, together with the builder that
 * sets it.
 */
#ifndef DOVETEL_ZIP_OBJECT_ZIP_BINARY_PARTIAL_H
#define DOVETEL_ZIP_OBJECT_ZIP_BINARY_PARTIAL_H

// Field layer of archive entries: the entry's path inside the archive.

#include "orvek/object/binary.h"
#include "zip/archive/zip_path.h"

namespace zip {

class ZipBinary;
typedef boost::shared_ptr<ZipBinary> ZipBinarySPtr;

// The one list of fields, expanded both in the class and in its builder, so a field added here
// reaches the two together.
#define ZIP_ZIP_BINARY_FIELDS(X) \
    /* '/' first. */              \
    X(FIELD, ZipPathSPtr, path, )

class ZipBinaryPartial : public orvek::Binary {
    ORVEK_PARTIAL_DECLARATIONS(ZipBinary, ZipBinarySPtr)

public:
    class Builder;

protected:
    // Protected, so entries are made through the builder or by cloning.
    ZipBinaryPartial() = default;
    ZipBinaryPartial(const ZipBinaryPartial&) = default;

    ORVEK_FIELDS(ZIP_ZIP_BINARY_FIELDS)
};

class ZipBinaryPartial::Builder : public orvek::BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(ZipBinary, ZipBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(ZipBinaryPartial, ZIP_ZIP_BINARY_FIELDS)
};

} // namespace zip

#endif
