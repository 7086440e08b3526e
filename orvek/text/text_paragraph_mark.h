#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_MARK_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_MARK_H

// The end of a paragraph in an item list. Any two marks are equal, a mark
// never equals a segment, and it has no locale.

#include "orvek/text/text_paragraph_mark-partial.h"

namespace orvek {

class Descriptor;
class TextStyle;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;

class TextParagraphMark : public TextParagraphMarkPartial {
public:
    // The paragraph's mark style of the descriptor; null when there is none
    // (or the mark has no paragraph).
    [[nodiscard]] qv::ECode style(const DescriptorSPtr& descriptor, TextStyleSPtr& style) const;

protected:
    friend class TextParagraphMarkPartial;
    friend class TextParagraphMarkPartial::Builder;

    TextParagraphMark() = default;
    TextParagraphMark(const TextParagraphMark&) = default;
};

} // namespace orvek

#endif
