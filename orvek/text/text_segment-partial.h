#ifndef DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_PARTIAL_H

// Field layer of text segments: a byte range [start, end) of the
// paragraph's UTF-8 text.

#include "orvek/text/text_item.h"

#include <cstddef>

namespace orvek {

class TextSegment;
typedef boost::shared_ptr<TextSegment> TextSegmentSPtr;

#define ORVEK_TEXT_SEGMENT_FIELDS(X) \
    X(FIELD, std::size_t, start, )   \
    X(FIELD, std::size_t, end, )

class TextSegmentPartial : public TextItem {
    ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(TextSegment, TextSegmentSPtr)

public:
    class Builder;

protected:
    TextSegmentPartial() = default;
    TextSegmentPartial(const TextSegmentPartial&) = default;
    // All fields at once, for segments made without a builder.
    TextSegmentPartial(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end)
        : TextItem(paragraph), start_(start), end_(end) {}

    ORVEK_PLAIN_FIELDS(ORVEK_TEXT_SEGMENT_FIELDS)
};

class TextSegmentPartial::Builder : public TextItemPartial::Builder {
public:
    Builder();
    ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(TextSegment, TextSegmentSPtr)
    ORVEK_TEXT_ITEM_BUILDER_SETTERS
    ORVEK_PLAIN_BUILDER_FIELDS(TextSegmentPartial, ORVEK_TEXT_SEGMENT_FIELDS)
};

} // namespace orvek

#endif
