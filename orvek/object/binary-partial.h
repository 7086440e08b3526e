#ifndef DOVETEL_ORVEK_OBJECT_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_BINARY_PARTIAL_H

// Field layer of binaries (abstract): the optional byte count.

#include "orvek/object/blob.h"

namespace orvek {

class Binary;
typedef boost::shared_ptr<Binary> BinarySPtr;

#define ORVEK_BINARY_FIELDS(X)                                                  \
    /* Set only by whoever knew it when building; never derived from the bytes. */ \
    X(FIELD, unsigned long, size, )

class BinaryPartial : public Blob {
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(Binary, BinarySPtr)

public:
    class Builder;

protected:
    BinaryPartial() = default;
    BinaryPartial(const BinaryPartial&) = default;

    ORVEK_FIELDS(ORVEK_BINARY_FIELDS)
};

class BinaryPartial::Builder : public BlobPartial::Builder {
public:
    ORVEK_BUILDER_DECLARATIONS(Binary, BinarySPtr)
    ORVEK_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(BinaryPartial, ORVEK_BINARY_FIELDS)
};

} // namespace orvek

#define ORVEK_BINARY_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::BinaryPartial, kind, T, name, d)
#define ORVEK_BINARY_BUILDER_SETTERS ORVEK_BLOB_BUILDER_SETTERS ORVEK_BINARY_FIELDS(ORVEK_BINARY_FORWARDER_)

#endif
