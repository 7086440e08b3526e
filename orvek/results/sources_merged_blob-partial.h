/*
 * Adds a list of source blobs on top of the complete MergedBlob class, not just its field layer,
 * so the dump is inherited too. The builder extends the merged blob's builder and repeats the
 * inherited setters, which lets a chain such as set_detail, set_blob, set_sources stay on the
 * derived builder.
 */
#ifndef DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_PARTIAL_H

// Field layer of source-tracking merged blobs: every source blob the
// merged item stands for.

#include "orvek/results/merged_blob.h"

namespace orvek {

class SourcesMergedBlob;
typedef boost::shared_ptr<SourcesMergedBlob> SourcesMergedBlobSPtr;

#define ORVEK_SOURCES_MERGED_BLOB_FIELDS(X) X(LIST, BlobSPtr, sources, )

class SourcesMergedBlobPartial : public MergedBlob {
    ORVEK_PARTIAL_DECLARATIONS(SourcesMergedBlob, SourcesMergedBlobSPtr)

public:
    class Builder;

protected:
    SourcesMergedBlobPartial() = default;
    SourcesMergedBlobPartial(const SourcesMergedBlobPartial&) = default;

    ORVEK_FIELDS(ORVEK_SOURCES_MERGED_BLOB_FIELDS)
};

class SourcesMergedBlobPartial::Builder : public MergedBlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SourcesMergedBlob, SourcesMergedBlobSPtr)
    ORVEK_MERGED_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SourcesMergedBlobPartial, ORVEK_SOURCES_MERGED_BLOB_FIELDS)
};

} // namespace orvek

#endif
