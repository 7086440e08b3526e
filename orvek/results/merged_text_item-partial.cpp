/*
 * Defines the builder and factory entries of merged text items; a default builder starts from an
 * empty MergedTextItem.
 */
#include "orvek/results/merged_text_item-partial.h"

#include "orvek/results/merged_text_item.h"
#include "orvek/text/text_item_factory.h"

namespace orvek {

ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(MergedTextItemPartial, MergedTextItem, "orvek.results.MergedTextItem")
ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(MergedTextItemPartial, MergedTextItem, TextItemPartial)

MergedTextItemPartial::Builder::Builder() : TextItemPartial::Builder(new MergedTextItem()) {}

// Registration goes to TextItemFactory, not ObjectFactory, with the root text item as the one
// ancestor named.
[[maybe_unused]] bool g_init_MergedTextItem =
    TextItemFactory::registerCloneFunction(MergedTextItemPartial::staticInprocId(), &MergedTextItemPartial::clone) &&
    TextItemFactory::registerRelationship(TextItemPartial::staticInprocId(), MergedTextItemPartial::staticInprocId());

} // namespace orvek
