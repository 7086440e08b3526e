#ifndef DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_STYLE_PARTIAL_H

// Generated layer of merge detail styles: the detail the style carries.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_style.h"

namespace orvek {

class MergeDetailStyle;
typedef boost::shared_ptr<MergeDetailStyle> MergeDetailStyleSPtr;

class MergeDetailStylePartial : public TextStyle {
    ORVEK_PARTIAL_DECLARATIONS(MergeDetailStyle, MergeDetailStyleSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_detail = 0x1u;

    const MergeDetail& detail() const { return detail_; }
    bool exist_detail() const { return (hasBits_ & bitmask_detail) != 0; }

protected:
    MergeDetailStylePartial() = default;
    MergeDetailStylePartial(const MergeDetailStylePartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    MergeDetail detail_;
};

class MergeDetailStylePartial::Builder : public TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(MergeDetailStyle, MergeDetailStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_detail(const MergeDetail& value);
    MergeDetail* mutable_detail();
    Builder& reset_detail();
};

} // namespace orvek

#endif
