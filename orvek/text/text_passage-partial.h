#ifndef DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_PARTIAL_H

// Generated layer of text passages: the paragraphs in text order.

#include "orvek/object/object.h"

#include <vector>

namespace orvek {

class TextPassage;
class TextParagraph;
typedef boost::shared_ptr<TextPassage> TextPassageSPtr;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;

class TextPassagePartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(TextPassage, TextPassageSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_paragraphs = 0x1u;

    // Shared with the passage's clones and the items cut from it.
    const std::vector<TextParagraphSPtr>& paragraphs() const { return paragraphs_; }
    bool exist_paragraphs() const { return (hasBits_ & bitmask_paragraphs) != 0; }

protected:
    TextPassagePartial();
    TextPassagePartial(const TextPassagePartial&);
    ~TextPassagePartial() override;

private:
    std::uint32_t hasBits_ = 0;
    std::vector<TextParagraphSPtr> paragraphs_;
};

class TextPassagePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(TextPassage, TextPassageSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_paragraphs(const std::vector<TextParagraphSPtr>& value);
    std::vector<TextParagraphSPtr>* mutable_paragraphs();
    Builder& erase_paragraphs();
};

} // namespace orvek

#endif
