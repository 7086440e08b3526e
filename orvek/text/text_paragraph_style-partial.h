#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_PARTIAL_H

// Field layer of range styles: a style over the bytes [start, end) of a
// paragraph's text. A plain shared value, not a merge object.

#include "orvek/object/partial_support.h"
#include "orvek/text/text_position.h"

#include <boost/shared_ptr.hpp>

namespace orvek {

class TextStyle;
class TextParagraphStyle;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;

#define ORVEK_TEXT_PARAGRAPH_STYLE_FIELDS(X)       \
    /* First byte the style applies to. */        \
    X(FIELD, TextPosition, start, )                \
    /* One past the last byte. */                 \
    X(FIELD, TextPosition, end, )                  \
    X(FIELD, TextStyleSPtr, style, )

class TextParagraphStylePartial {
public:
    class Builder;

protected:
    TextParagraphStylePartial();
    TextParagraphStylePartial(const TextParagraphStylePartial&);
    TextParagraphStylePartial& operator=(const TextParagraphStylePartial&) = delete;
    ~TextParagraphStylePartial();

    ORVEK_FIELDS(ORVEK_TEXT_PARAGRAPH_STYLE_FIELDS)
};

class TextParagraphStylePartial::Builder {
    ORVEK_VALUE_BUILDER(TextParagraphStylePartial, TextParagraphStyle, TextParagraphStyleSPtr)
    ORVEK_FIELD_ACCESSORS(ORVEK_TEXT_PARAGRAPH_STYLE_FIELDS)
};

} // namespace orvek

#endif
