#ifndef DOVETEL_ORVEK_TEXT_TEXT_STYLE_H
#define DOVETEL_ORVEK_TEXT_TEXT_STYLE_H

// Formatting that running text carries apart from its words: run and
// paragraph properties, hyperlinks, the record of how a merged range came
// about. A style's kind is its descriptor object; styles attach to text as
// range styles of a paragraph or as styles of its paragraph mark.

#include "orvek/text/text_style-partial.h"

namespace orvek {

class TextStyle : public TextStylePartial {
public:
    // Whether `other`, a style of the same kind, has the same content. The
    // base answers qv::unable: a kind that is compared overrides it.
    [[nodiscard]] virtual qv::ECode isEqual(const ObjectSPtr& other, bool& equal) const;
    // A new style of this kind and descriptor without formatting, with the
    // given source. The base answers qv::unable.
    [[nodiscard]] virtual qv::ECode createEmpty(const ObjectPartial::ESourceId& source, TextStyleSPtr& out) const;

    // Compares two styles that may be missing: both missing are equal, one
    // missing is unequal (isEqual is not called), otherwise a's isEqual.
    [[nodiscard]] static qv::ECode areEqual(const TextStyleSPtr& a, const TextStyleSPtr& b, bool& equal);

protected:
    friend class TextStylePartial;
    friend class TextStylePartial::Builder;

    TextStyle() = default;
    TextStyle(const TextStyle&) = default;
};

} // namespace orvek

#endif
