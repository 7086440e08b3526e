#ifndef DOVETEL_ORVEK_RESULTS_MERGED_BLOB_H
#define DOVETEL_ORVEK_RESULTS_MERGED_BLOB_H

// One merged item of a sequence: the chosen blob and how it came about.
// It compares and merges as a blob; the detail takes no part in that.

#include "orvek/results/merged_blob-partial.h"

#include <cstddef>

namespace orvek {

class MergedBlob : public MergedBlobPartial {
public:
    // The bytes a merged blob takes.
    static std::size_t footprint(const Object& object);

    // "Source: <source>\nAction: <action>\n", then the chosen blob's own dump.
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;

protected:
    friend class MergedBlobPartial;
    friend class MergedBlobPartial::Builder;

    MergedBlob() = default;
    MergedBlob(const MergedBlob&) = default;
};

} // namespace orvek

#endif
