#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_PARTIAL_H

// Field layer of merged text styles: how the style came about and the
// style chosen for the merged result. No has-bits.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_style.h"

namespace orvek {

class MergedTextStyle;
typedef boost::shared_ptr<MergedTextStyle> MergedTextStyleSPtr;

#define ORVEK_MERGED_TEXT_STYLE_FIELDS(X) \
    X(FIELD, MergeDetail, detail, )       \
    X(FIELD, TextStyleSPtr, style, )

class MergedTextStylePartial : public TextStyle {
    ORVEK_PARTIAL_DECLARATIONS(MergedTextStyle, MergedTextStyleSPtr)

public:
    class Builder;

protected:
    MergedTextStylePartial() = default;
    MergedTextStylePartial(const MergedTextStylePartial&) = default;

    ORVEK_PLAIN_FIELDS(ORVEK_MERGED_TEXT_STYLE_FIELDS)
};

class MergedTextStylePartial::Builder : public TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(MergedTextStyle, MergedTextStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_PLAIN_BUILDER_FIELDS(MergedTextStylePartial, ORVEK_MERGED_TEXT_STYLE_FIELDS)
};

} // namespace orvek

#endif
