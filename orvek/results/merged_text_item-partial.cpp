#include "orvek/results/merged_text_item-partial.h"

#include "orvek/results/merged_text_item.h"
#include "orvek/text/text_item_factory.h"

namespace orvek {

ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(MergedTextItemPartial, MergedTextItem, "orvek.results.MergedTextItem")
ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(MergedTextItemPartial, MergedTextItem, TextItemPartial)

MergedTextItemPartial::Builder::Builder() : TextItemPartial::Builder(new MergedTextItem()) {}

MergedTextItemPartial::Builder& MergedTextItemPartial::Builder::set_detail(const MergeDetail& value) {
    *mutable_detail() = value;
    return *this;
}

MergeDetail* MergedTextItemPartial::Builder::mutable_detail() {
    MergedTextItemPartial* fields = static_cast<MergedTextItem*>(object_);
    return &fields->detail_;
}

MergedTextItemPartial::Builder& MergedTextItemPartial::Builder::set_base(const TextItemSPtr& value) {
    MergedTextItemPartial* fields = static_cast<MergedTextItem*>(object_);
    fields->base_ = value;
    return *this;
}

MergedTextItemPartial::Builder& MergedTextItemPartial::Builder::set_leg1(const TextItemSPtr& value) {
    MergedTextItemPartial* fields = static_cast<MergedTextItem*>(object_);
    fields->leg1_ = value;
    return *this;
}

MergedTextItemPartial::Builder& MergedTextItemPartial::Builder::set_leg2(const TextItemSPtr& value) {
    MergedTextItemPartial* fields = static_cast<MergedTextItem*>(object_);
    fields->leg2_ = value;
    return *this;
}

[[maybe_unused]] bool g_init_MergedTextItem =
    TextItemFactory::registerCloneFunction(MergedTextItemPartial::staticInprocId(), &MergedTextItemPartial::clone) &&
    TextItemFactory::registerRelationship(TextItemPartial::staticInprocId(), MergedTextItemPartial::staticInprocId());

} // namespace orvek
