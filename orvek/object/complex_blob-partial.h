#ifndef DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_PARTIAL_H

// Generated layer of complex blobs: the ordered member blobs.

#include "orvek/object/blob.h"

#include <vector>

namespace orvek {

class ComplexBlob;
typedef boost::shared_ptr<ComplexBlob> ComplexBlobSPtr;

class ComplexBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(ComplexBlob, ComplexBlobSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_blobs = 0x1u;

    // The members in order; entries may be null.
    const std::vector<BlobSPtr>& blobs() const { return blobs_; }
    bool exist_blobs() const { return (hasBits_ & bitmask_blobs) != 0; }

protected:
    ComplexBlobPartial() = default;
    ComplexBlobPartial(const ComplexBlobPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    std::vector<BlobSPtr> blobs_;
};

class ComplexBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(ComplexBlob, ComplexBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS

    Builder& set_blobs(const std::vector<BlobSPtr>& value);
    std::vector<BlobSPtr>* mutable_blobs();
    Builder& erase_blobs();
};

} // namespace orvek

#endif
