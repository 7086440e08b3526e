#ifndef DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_PARTIAL_H

// Generated layer of text segments: a byte range [start, end) of the
// paragraph's UTF-8 text.

#include "orvek/text/text_item.h"

#include <cstddef>

namespace orvek {

class TextSegment;
typedef boost::shared_ptr<TextSegment> TextSegmentSPtr;

class TextSegmentPartial : public TextItem {
    ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(TextSegment, TextSegmentSPtr)

public:
    class Builder;

    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }

protected:
    TextSegmentPartial() = default;
    TextSegmentPartial(const TextSegmentPartial&) = default;
    // All fields at once, for segments made without a builder.
    TextSegmentPartial(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end)
        : TextItem(paragraph), start_(start), end_(end) {}

private:
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

class TextSegmentPartial::Builder : public TextItemPartial::Builder {
public:
    Builder();
    ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(TextSegment, TextSegmentSPtr)
    ORVEK_TEXT_ITEM_BUILDER_SETTERS

    Builder& set_start(std::size_t value);
    Builder& set_end(std::size_t value);
};

} // namespace orvek

#endif
