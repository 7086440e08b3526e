#ifndef DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_PARTIAL_H

// Generated layer of source-tracking merged blobs: every source blob the
// merged item stands for.

#include "orvek/results/merged_blob.h"

#include <vector>

namespace orvek {

class SourcesMergedBlob;
typedef boost::shared_ptr<SourcesMergedBlob> SourcesMergedBlobSPtr;

class SourcesMergedBlobPartial : public MergedBlob {
    ORVEK_PARTIAL_DECLARATIONS(SourcesMergedBlob, SourcesMergedBlobSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_sources = 0x1u;

    const std::vector<BlobSPtr>& sources() const { return sources_; }
    bool exist_sources() const { return (hasBits_ & bitmask_sources) != 0; }

protected:
    SourcesMergedBlobPartial() = default;
    SourcesMergedBlobPartial(const SourcesMergedBlobPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    std::vector<BlobSPtr> sources_;
};

class SourcesMergedBlobPartial::Builder : public MergedBlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SourcesMergedBlob, SourcesMergedBlobSPtr)
    ORVEK_MERGED_BLOB_BUILDER_SETTERS

    Builder& set_sources(const std::vector<BlobSPtr>& value);
    std::vector<BlobSPtr>* mutable_sources();
    Builder& erase_sources();
};

} // namespace orvek

#endif
