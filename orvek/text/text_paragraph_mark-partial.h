/*
 * Declares the layer that gives paragraph marks their own type on top of TextItem, together with a
 * builder that extends the one of TextItemPartial.
 */
#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_MARK_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_MARK_PARTIAL_H

// Field layer of paragraph marks: no fields beyond the paragraph.

#include "orvek/text/text_item.h"

namespace orvek {

class TextParagraphMark;
typedef boost::shared_ptr<TextParagraphMark> TextParagraphMarkSPtr;

class TextParagraphMarkPartial : public TextItem {
    ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(TextParagraphMark, TextParagraphMarkSPtr)

public:
    class Builder;

protected:
    // Protected, so code outside the hierarchy cannot create or copy a bare layer object.
    TextParagraphMarkPartial() = default;
    TextParagraphMarkPartial(const TextParagraphMarkPartial&) = default;
};

class TextParagraphMarkPartial::Builder : public TextItemPartial::Builder {
public:
    // Starts from a new TextParagraphMark, not from a copy of an existing item.
    Builder();
    ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(TextParagraphMark, TextParagraphMarkSPtr)
    ORVEK_TEXT_ITEM_BUILDER_SETTERS
};

} // namespace orvek

#endif
