#include "orvek/text/text_itemized_passage-partial.h"

#include "orvek/text/text_item.h"
#include "orvek/text/text_itemized_passage.h"

namespace orvek {

TextItemizedPassagePartial::TextItemizedPassagePartial() = default;
TextItemizedPassagePartial::TextItemizedPassagePartial(const TextItemizedPassagePartial&) = default;
TextItemizedPassagePartial::~TextItemizedPassagePartial() = default;

TextItemizedPassageSPtr TextItemizedPassagePartial::downcast(const ObjectSPtr& object) {
    return boost::static_pointer_cast<TextItemizedPassage>(object);
}

TextItemizedPassageSPtr TextItemizedPassagePartial::shared_from_this() {
    return boost::static_pointer_cast<TextItemizedPassage>(ObjectPartial::shared_from_this());
}

boost::shared_ptr<const TextItemizedPassage> TextItemizedPassagePartial::shared_from_this() const {
    return boost::static_pointer_cast<const TextItemizedPassage>(ObjectPartial::shared_from_this());
}

TextItemizedPassagePartial::Builder::Builder() : ObjectPartial::Builder(new TextItemizedPassage()) {}

TextItemizedPassagePartial::Builder::Builder(TextItemizedPassage* adopt) : ObjectPartial::Builder(adopt) {}

TextItemizedPassagePartial::Builder& TextItemizedPassagePartial::Builder::set_grammarPart(const EGrammarPart& value) {
    TextItemizedPassagePartial* fields = static_cast<TextItemizedPassage*>(object_.get());
    fields->grammarPart_ = value;
    fields->hasBits_ |= bitmask_grammarPart;
    return *this;
}

TextItemizedPassagePartial::Builder& TextItemizedPassagePartial::Builder::clear_grammarPart() {
    TextItemizedPassagePartial* fields = static_cast<TextItemizedPassage*>(object_.get());
    fields->grammarPart_ = EGrammarPart();
    fields->hasBits_ &= ~bitmask_grammarPart;
    return *this;
}

TextItemizedPassagePartial::Builder&
TextItemizedPassagePartial::Builder::set_items(const std::vector<TextItemSPtr>& value) {
    *mutable_items() = value;
    return *this;
}

std::vector<TextItemSPtr>* TextItemizedPassagePartial::Builder::mutable_items() {
    TextItemizedPassagePartial* fields = static_cast<TextItemizedPassage*>(object_.get());
    fields->hasBits_ |= bitmask_items;
    return &fields->items_;
}

TextItemizedPassagePartial::Builder& TextItemizedPassagePartial::Builder::erase_items() {
    TextItemizedPassagePartial* fields = static_cast<TextItemizedPassage*>(object_.get());
    fields->items_.clear();
    fields->hasBits_ &= ~bitmask_items;
    return *this;
}

const TextItemizedPassage& TextItemizedPassagePartial::Builder::build() const {
    return static_cast<const TextItemizedPassage&>(ObjectPartial::Builder::build());
}

TextItemizedPassageSPtr TextItemizedPassagePartial::Builder::finalize() {
    return boost::static_pointer_cast<TextItemizedPassage>(ObjectPartial::Builder::finalize());
}

} // namespace orvek
