#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_H

// A paragraph of running text with its language and styles, immutable once
// built and shared by every item cut from it. Style lookups find styles by
// the identity of their descriptor object; the first in list order wins.

#include "core/error/object/error.h"
#include "orvek/text/text_paragraph-partial.h"

#include <cstddef>
#include <vector>

namespace orvek {

class Descriptor;
class EGrammarPart;
class TextItem;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<TextItem> TextItemSPtr;

class TextParagraph : public TextParagraphPartial {
public:
    // The first range style of the descriptor with start <= position < end,
    // or null. Always qv::ok.
    [[nodiscard]] qv::ECode positionStyle(std::size_t position, const DescriptorSPtr& descriptor,
                                          TextParagraphStyleSPtr& style) const;
    // The first mark style of the descriptor, or null (also when the mark
    // styles were never set). Always qv::ok.
    [[nodiscard]] qv::ECode markStyle(const DescriptorSPtr& descriptor, TextStyleSPtr& style) const;

    // Cuts the text by the break rules of the part for the paragraph's
    // language (ICU's root rules without one) and appends one TextSegment per
    // piece between two boundaries. The offsets are those of the bytes as
    // they stand, ill-formed sequences and NUL bytes included, so the
    // segments cover the text without gap. Fails with qv::impossible for an unknown
    // part, qv::unexpected when no break iterator can be had; nothing is appended then.
    [[nodiscard]] qv::ECode itemize(const EGrammarPart& part, std::vector<TextItemSPtr>& items) const;

private:
    friend class TextParagraphPartial;
    friend class TextParagraphPartial::Builder;

    TextParagraph() = default;
    TextParagraph(const TextParagraph&) = default;
};

// The range styles of one descriptor of a paragraph, for many lookups over
// it: each answers in logarithmic time what the walk of the whole list
// answers. It holds the range styles it answers with, not the paragraph.
class TextParagraphStyleIndex {
public:
    TextParagraphStyleIndex(const TextParagraph& paragraph, const DescriptorSPtr& descriptor);

    // What positionStyle answers: the first range style in list order with
    // start <= position < end, or null.
    TextParagraphStyleSPtr positionStyle(std::size_t position) const;
    // The smallest start above position of a range style of the
    // descriptor, empty ones included; false when there is none.
    bool nextStart(std::size_t position, std::size_t& start) const;

private:
    // The starts and ends of the ranges, sorted and distinct: the answer is
    // the same over each piece between two neighbours.
    std::vector<std::size_t> bounds_;
    // The answer over [bounds_[i], bounds_[i + 1]).
    std::vector<TextParagraphStyleSPtr> answers_;
    std::vector<std::size_t> starts_; // sorted
};

} // namespace orvek

#endif
