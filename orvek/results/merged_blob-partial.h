#ifndef DOVETEL_ORVEK_RESULTS_MERGED_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_BLOB_PARTIAL_H

// Field layer of merged blobs: how the item came about and the blob
// chosen for the merged result.

#include "orvek/object/blob.h"
#include "orvek/results/merge_detail.h"

namespace orvek {

class MergedBlob;
class ObjectBlocks;
typedef boost::shared_ptr<MergedBlob> MergedBlobSPtr;

#define ORVEK_MERGED_BLOB_FIELDS(X)                  \
    X(DEFAULTED, MergeDetail, detail, MergeDetail()) \
    X(FIELD, BlobSPtr, blob, )

class MergedBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(MergedBlob, MergedBlobSPtr)

public:
    class Builder;

protected:
    MergedBlobPartial() = default;
    MergedBlobPartial(const MergedBlobPartial&) = default;

    ORVEK_FIELDS(ORVEK_MERGED_BLOB_FIELDS)
};

// mutable_detail gives the detail for change in place. A builder may start
// from a clone, also of a result still inside another builder.
class MergedBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    // A merged blob placed in `blocks` (stepping by MergedBlob::footprint),
    // handed out by finalizeIn(blocks) and by nothing else.
    explicit Builder(ObjectBlocks& blocks);
    ORVEK_BUILDER_DECLARATIONS(MergedBlob, MergedBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(MergedBlobPartial, ORVEK_MERGED_BLOB_FIELDS)
};

} // namespace orvek

#define ORVEK_MERGED_BLOB_FORWARDER_(kind, T, name, d) \
    ORVEK_FIELD_FORWARDER(::orvek::MergedBlobPartial, kind, T, name, d)
#define ORVEK_MERGED_BLOB_BUILDER_SETTERS \
    ORVEK_BLOB_BUILDER_SETTERS ORVEK_MERGED_BLOB_FIELDS(ORVEK_MERGED_BLOB_FORWARDER_)

#endif
