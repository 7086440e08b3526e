#ifndef DOVETEL_ORVEK_RESULTS_MERGED_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_BLOB_PARTIAL_H

// Generated layer of merged blobs: how the item came about and the blob
// chosen for the merged result.

#include "orvek/object/blob.h"
#include "orvek/results/merge_detail.h"

namespace orvek {

class MergedBlob;
typedef boost::shared_ptr<MergedBlob> MergedBlobSPtr;

class MergedBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(MergedBlob, MergedBlobSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_detail = 0x1u;
    static const std::uint32_t bitmask_blob = 0x2u;

    const MergeDetail& detail() const { return detail_; }
    bool exist_detail() const { return (hasBits_ & bitmask_detail) != 0; }
    const BlobSPtr& blob() const { return blob_; }
    bool exist_blob() const { return (hasBits_ & bitmask_blob) != 0; }

protected:
    MergedBlobPartial() = default;
    MergedBlobPartial(const MergedBlobPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    MergeDetail detail_;
    BlobSPtr blob_;
};

class MergedBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    // Starts from a clone, also of a result still inside another builder.
    ORVEK_BUILDER_DECLARATIONS(MergedBlob, MergedBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS

    Builder& set_detail(const MergeDetail& value);
    // Sets the has-bit and gives the detail for change in place.
    MergeDetail* mutable_detail();
    Builder& reset_detail();
    Builder& set_blob(const BlobSPtr& value);
    Builder& clear_blob();
};

} // namespace orvek

#define ORVEK_MERGED_BLOB_BUILDER_SETTERS                                                    \
    ORVEK_BLOB_BUILDER_SETTERS                                                               \
    Builder& set_detail(const ::orvek::MergeDetail& value) {                                 \
        ::orvek::MergedBlobPartial::Builder::set_detail(value);                              \
        return *this;                                                                        \
    }                                                                                        \
    Builder& set_blob(const ::orvek::BlobSPtr& value) {                                      \
        ::orvek::MergedBlobPartial::Builder::set_blob(value);                                \
        return *this;                                                                        \
    }

#endif
