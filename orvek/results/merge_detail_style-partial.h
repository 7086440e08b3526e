/*
 * Declares a text style with one extra field, a merge detail, and the builder that sets it. The
 * field list is written once and expanded in both classes, which keeps the stored field and its
 * builder access in step.
 */
#ifndef DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_PARTIAL_H

// Field layer of merge detail styles: the detail the style carries.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_style.h"

namespace orvek {

class MergeDetailStyle;
typedef boost::shared_ptr<MergeDetailStyle> MergeDetailStyleSPtr;

// A style whose detail was never set reads MergeDetail(): action `no`, no source, no conflict.
#define ORVEK_MERGE_DETAIL_STYLE_FIELDS(X) X(DEFAULTED, MergeDetail, detail, MergeDetail())

class MergeDetailStylePartial : public TextStyle {
    ORVEK_PARTIAL_DECLARATIONS(MergeDetailStyle, MergeDetailStyleSPtr)

public:
    class Builder;

protected:
    // Protected, so that code outside the hierarchy goes through the builder.
    MergeDetailStylePartial() = default;
    MergeDetailStylePartial(const MergeDetailStylePartial&) = default;

    ORVEK_FIELDS(ORVEK_MERGE_DETAIL_STYLE_FIELDS)
};

class MergeDetailStylePartial::Builder : public TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(MergeDetailStyle, MergeDetailStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(MergeDetailStylePartial, ORVEK_MERGE_DETAIL_STYLE_FIELDS)
};

} // namespace orvek

#endif
