#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_H

// A style over a byte range of a paragraph. Range styles of one paragraph
// may overlap, nest and leave gaps; subdivide cuts them into uniform pieces
// for writing.

#include "core/error/object/error.h"
#include "orvek/text/text_paragraph_style-partial.h"

#include <vector>

namespace orvek {

class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;

class TextParagraphStyle : public TextParagraphStylePartial {
public:
    // A byte range [start, end) over which the set of covering range styles
    // does not change, with their styles in the order of the range styles.
    struct Subdivision {
        TextPosition start;
        TextPosition end;
        std::vector<TextStyleSPtr> styles;

        // The first style whose descriptor is this very descriptor object, or null.
        TextStyleSPtr find(const DescriptorSPtr& descriptor) const;
    };

    // True when a starts before b.
    static bool compare(const TextParagraphStyleSPtr& a, const TextParagraphStyleSPtr& b);

    // Appends the subdivisions of the range styles, in any order, from the
    // smallest start to the largest end: every start and end is a cut, a gap
    // that no style covers gets a subdivision without styles, and a range
    // with start equal to end cuts without covering anything. Always qv::ok.
    [[nodiscard]] static qv::ECode subdivide(const std::vector<TextParagraphStyleSPtr>& styles,
                                             std::vector<Subdivision>& out);

private:
    friend class TextParagraphStylePartial;
    friend class TextParagraphStylePartial::Builder;

    TextParagraphStyle() = default;
    TextParagraphStyle(const TextParagraphStyle&) = default;
};

} // namespace orvek

#endif
