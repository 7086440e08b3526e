#ifndef DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_H
#define DOVETEL_ORVEK_TEXT_TEXT_SEGMENT_H

// A piece of a paragraph's text between two boundaries of a break
// iterator. It holds offsets, not a copy: the bytes are read from the
// shared paragraph when they are needed.

#include "orvek/text/text_segment-partial.h"

namespace orvek {

class Descriptor;
class TextParagraphStyle;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;

class TextSegment : public TextSegmentPartial {
public:
    // The bytes [start, end) of the paragraph text; qv::unexpected when the range does
    // not lie inside that text, qv::null without a paragraph. `text` is unchanged
    // on failure.
    [[nodiscard]] qv::ECode getText(std::string& text) const;

    // Another segment with the same bytes; locale, paragraph, offsets and
    // styles take no part. Not a segment: unequal. qv::null for a null other.
    [[nodiscard]] qv::ECode isEqual(const TextItemSPtr& other, bool& equal) const override;
    // "TextSegment: " and the text with spaces shown as '_'; "<error>"
    // (leaving no report) when the text cannot be read.
    std::string stringValue() const override;
    // The paragraph's locale when the paragraph has one set.
    bool getLocale(i18n::UnderscoreLocale& locale) const override;

    // The paragraph's range style of the descriptor covering the byte at
    // `offset` from the segment's start; null when there is none (or the
    // segment has no paragraph).
    [[nodiscard]] qv::ECode positionStyle(std::size_t offset, const DescriptorSPtr& descriptor,
                                          TextParagraphStyleSPtr& style) const;

protected:
    friend class TextSegmentPartial;
    friend class TextSegmentPartial::Builder;
    friend class TextParagraph;

    TextSegment() = default;
    TextSegment(const TextSegment&) = default;
    TextSegment(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end)
        : TextSegmentPartial(paragraph, start, end) {}

private:
    // A finished segment in one allocation with its reference count: the
    // cutting of a paragraph makes millions of them.
    static TextSegmentSPtr make(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end);

    // The segment's bytes inside the paragraph text, without copying them.
    [[nodiscard]] qv::ECode bytes(const char*& data, std::size_t& size) const;
};

} // namespace orvek

#endif
