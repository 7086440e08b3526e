/*
 * Picks the item that stands for a merged one and renders all three versions as text; with every
 * version missing, the pick is a null pointer.
 */
#include "orvek/results/merged_text_item.h"

namespace orvek {

MergedTextItem::~MergedTextItem() = default;

const TextItemSPtr& MergedTextItem::representativeItem() const {
    if (base())
        return base();
    if (leg1())
        return leg1();
    return leg2();
}

namespace {

std::string debugText(const TextItemSPtr& item) { return item ? item->stringValue() : "<null>"; }

} // namespace

std::string MergedTextItem::stringValue() const {
    return debugText(base()) + " // " + debugText(leg1()) + " // " + debugText(leg2());
}

} // namespace orvek
