/*
 * Gives the itemized passage its typed surface over the Object layer. A builder hands its object
 * to the Object builder, which does the work, and build and finalize only narrow the result to
 * TextItemizedPassage; downcast and shared_from_this narrow in the same way.
 */
#include "orvek/text/text_itemized_passage-partial.h"

#include "orvek/text/text_item.h"
#include "orvek/text/text_itemized_passage.h"

namespace orvek {

TextItemizedPassagePartial::TextItemizedPassagePartial() = default;
TextItemizedPassagePartial::TextItemizedPassagePartial(const TextItemizedPassagePartial&) = default;
TextItemizedPassagePartial::~TextItemizedPassagePartial() = default;

TextItemizedPassageSPtr TextItemizedPassagePartial::downcast(const ObjectSPtr& object) {
    // No type is checked at run time, so the caller must already know that the object is a
    // TextItemizedPassage. A null pointer stays null.
    return boost::static_pointer_cast<TextItemizedPassage>(object);
}

TextItemizedPassageSPtr TextItemizedPassagePartial::shared_from_this() {
    return boost::static_pointer_cast<TextItemizedPassage>(ObjectPartial::shared_from_this());
}

boost::shared_ptr<const TextItemizedPassage> TextItemizedPassagePartial::shared_from_this() const {
    return boost::static_pointer_cast<const TextItemizedPassage>(ObjectPartial::shared_from_this());
}

TextItemizedPassagePartial::Builder::Builder() : ObjectPartial::Builder(new TextItemizedPassage()) {}

// The parameter type is what keeps the unchecked casts in build and finalize valid.
TextItemizedPassagePartial::Builder::Builder(TextItemizedPassage* adopt) : ObjectPartial::Builder(adopt) {}

const TextItemizedPassage& TextItemizedPassagePartial::Builder::build() const {
    return static_cast<const TextItemizedPassage&>(ObjectPartial::Builder::build());
}

TextItemizedPassageSPtr TextItemizedPassagePartial::Builder::finalize() {
    return boost::static_pointer_cast<TextItemizedPassage>(ObjectPartial::Builder::finalize());
}

} // namespace orvek
