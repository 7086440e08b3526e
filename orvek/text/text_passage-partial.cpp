#include "orvek/text/text_passage-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_passage.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(TextPassagePartial, TextPassage, "orvek.text.TextPassage")
ORVEK_BUILDER_DEFINITIONS(TextPassagePartial, TextPassage, ObjectPartial)

TextPassagePartial::TextPassagePartial() = default;
TextPassagePartial::TextPassagePartial(const TextPassagePartial&) = default;
TextPassagePartial::~TextPassagePartial() = default;

TextPassagePartial::Builder::Builder() : ObjectPartial::Builder(new TextPassage()) {}

TextPassagePartial::Builder& TextPassagePartial::Builder::set_paragraphs(const std::vector<TextParagraphSPtr>& value) {
    *mutable_paragraphs() = value;
    return *this;
}

std::vector<TextParagraphSPtr>* TextPassagePartial::Builder::mutable_paragraphs() {
    TextPassagePartial* fields = static_cast<TextPassage*>(object_.get());
    fields->hasBits_ |= bitmask_paragraphs;
    return &fields->paragraphs_;
}

TextPassagePartial::Builder& TextPassagePartial::Builder::erase_paragraphs() {
    TextPassagePartial* fields = static_cast<TextPassage*>(object_.get());
    fields->paragraphs_.clear();
    fields->hasBits_ &= ~bitmask_paragraphs;
    return *this;
}

[[maybe_unused]] bool g_init_TextPassage =
    ObjectFactory::registerCloneFunction(TextPassagePartial::staticInprocId(), &TextPassagePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), TextPassagePartial::staticInprocId());

} // namespace orvek
