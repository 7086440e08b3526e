#ifndef DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_H
#define DOVETEL_ORVEK_RESULTS_SOURCES_MERGED_BLOB_H

// A merged blob that also keeps the source blobs it stands for (trackable
// sequences and sets). Its dump is that of a merged blob; the sources are
// not written.

#include "orvek/results/sources_merged_blob-partial.h"

namespace orvek {

class SourcesMergedBlob : public SourcesMergedBlobPartial {
protected:
    friend class SourcesMergedBlobPartial;
    friend class SourcesMergedBlobPartial::Builder;

    SourcesMergedBlob() = default;
    SourcesMergedBlob(const SourcesMergedBlob&) = default;
};

} // namespace orvek

#endif
