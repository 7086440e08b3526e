#ifndef DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_PARTIAL_H

// Field layer of complex blobs: the ordered member blobs.

#include "orvek/object/blob.h"

namespace orvek {

class ComplexBlob;
typedef boost::shared_ptr<ComplexBlob> ComplexBlobSPtr;

#define ORVEK_COMPLEX_BLOB_FIELDS(X)                \
    /* The members in order; entries may be null. */ \
    X(LIST, BlobSPtr, blobs, )

class ComplexBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(ComplexBlob, ComplexBlobSPtr)

public:
    class Builder;

protected:
    ComplexBlobPartial() = default;
    ComplexBlobPartial(const ComplexBlobPartial&) = default;

    ORVEK_FIELDS(ORVEK_COMPLEX_BLOB_FIELDS)
};

class ComplexBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(ComplexBlob, ComplexBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(ComplexBlobPartial, ORVEK_COMPLEX_BLOB_FIELDS)
};

} // namespace orvek

#endif
