#ifndef DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_H
#define DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_H

// A text style whose only content is a merge detail. The word-level merge
// lays it over byte ranges and paragraph marks of merged paragraphs so that
// a format's writer can mark each range as inserted, deleted or conflicting.

#include "orvek/results/merge_detail_style-partial.h"

namespace orvek {

class MergeDetailStyle : public MergeDetailStylePartial {
public:
    // Equal when the actions, sources and conflict flags of the two details
    // are; descriptors and object sources take no part. qv::null for a null
    // other; a style of another type is unequal.
    [[nodiscard]] qv::ECode isEqual(const ObjectSPtr& other, bool& equal) const override;
    // A new merge detail style with this descriptor, the given source and
    // the default detail. Always qv::ok.
    [[nodiscard]] qv::ECode createEmpty(const ObjectPartial::ESourceId& source, TextStyleSPtr& out) const override;

protected:
    friend class MergeDetailStylePartial;
    friend class MergeDetailStylePartial::Builder;

    MergeDetailStyle() = default;
    MergeDetailStyle(const MergeDetailStyle&) = default;
};

} // namespace orvek

#endif
