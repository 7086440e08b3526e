#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_STYLE_H

// The result of merging a text style: the style kept and the input it came
// from (`all`, `leg1`, `leg2` or `legs`). It keeps the base behaviour of
// TextStyle: isEqual and createEmpty answer qv::unable.

#include "orvek/results/merged_text_style-partial.h"

namespace orvek {

class MergedTextStyle : public MergedTextStylePartial {
protected:
    friend class MergedTextStylePartial;
    friend class MergedTextStylePartial::Builder;

    MergedTextStyle() = default;
    MergedTextStyle(const MergedTextStyle&) = default;
};

} // namespace orvek

#endif
