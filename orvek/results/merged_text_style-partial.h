#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_PARTIAL_H

// Generated layer of merged text styles: how the style came about and the
// style chosen for the merged result.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_style.h"

namespace orvek {

class MergedTextStyle;
typedef boost::shared_ptr<MergedTextStyle> MergedTextStyleSPtr;

class MergedTextStylePartial : public TextStyle {
    ORVEK_PARTIAL_DECLARATIONS(MergedTextStyle, MergedTextStyleSPtr)

public:
    class Builder;

    const MergeDetail& detail() const { return detail_; }
    const TextStyleSPtr& style() const { return style_; }

protected:
    MergedTextStylePartial() = default;
    MergedTextStylePartial(const MergedTextStylePartial&) = default;

private:
    MergeDetail detail_;
    TextStyleSPtr style_;
};

class MergedTextStylePartial::Builder : public TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(MergedTextStyle, MergedTextStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_detail(const MergeDetail& value);
    MergeDetail* mutable_detail();
    Builder& set_style(const TextStyleSPtr& value);
};

} // namespace orvek

#endif
