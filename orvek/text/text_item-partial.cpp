/*
 * Implements the root level of items and their builder, which owns one item from construction
 * until finalize releases it into a shared pointer.
 */
#include "orvek/text/text_item-partial.h"

#include "orvek/text/text_item.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_paragraph.h"

#include <cassert>

namespace orvek {

// Not registered: no item is ever a bare text item.
const char TextItemPartial::inprocName[] = "orvek.text.TextItem";

TextItemPartial::TextItemPartial() = default;
TextItemPartial::TextItemPartial(const TextItemPartial&) = default;
TextItemPartial::TextItemPartial(const TextParagraphSPtr& paragraph) : paragraph_(paragraph) {}
TextItemPartial::~TextItemPartial() = default;

// The factory clones by runtime type; copying a TextItem here would slice off a segment's range.
TextItemPartial::Builder::Builder(const TextItem& from) : object_(TextItemFactory::cloneItem(from)) {}

TextItemPartial::Builder::Builder(TextItem* adopt) : object_(adopt) {}

TextItemPartial::Builder::~Builder() = default;

TextItemPartial& TextItemPartial::Builder::fields_() {
    assert(object_ && "the builder has handed its item out");
    return *object_;
}

const TextItem& TextItemPartial::Builder::build() const {
    assert(object_ && "the builder has handed its item out");
    return *object_;
}

TextItemSPtr TextItemPartial::Builder::finalize() {
    assert(object_ && "a builder builds one item");
    // After release the pointer is null, which the assertions in the other methods rely on to
    // catch further use.
    return TextItemSPtr(object_.release());
}

} // namespace orvek
