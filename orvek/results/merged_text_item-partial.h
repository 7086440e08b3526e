#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_PARTIAL_H

// Generated layer of merged text items: how the item came about and the
// item as it stood in each version (null where a version lacks it). The
// inherited paragraph stays null.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_item.h"

namespace orvek {

class MergedTextItem;
typedef boost::shared_ptr<MergedTextItem> MergedTextItemSPtr;

class MergedTextItemPartial : public TextItem {
    ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(MergedTextItem, MergedTextItemSPtr)

public:
    class Builder;

    const MergeDetail& detail() const { return detail_; }
    const TextItemSPtr& base() const { return base_; }
    const TextItemSPtr& leg1() const { return leg1_; }
    const TextItemSPtr& leg2() const { return leg2_; }

protected:
    MergedTextItemPartial() = default;
    MergedTextItemPartial(const MergedTextItemPartial&) = default;

private:
    MergeDetail detail_;
    TextItemSPtr base_;
    TextItemSPtr leg1_;
    TextItemSPtr leg2_;
};

class MergedTextItemPartial::Builder : public TextItemPartial::Builder {
public:
    Builder();
    ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(MergedTextItem, MergedTextItemSPtr)
    ORVEK_TEXT_ITEM_BUILDER_SETTERS

    Builder& set_detail(const MergeDetail& value);
    // Gives the detail for change in place (the conflict check sets its flag).
    MergeDetail* mutable_detail();
    Builder& set_base(const TextItemSPtr& value);
    Builder& set_leg1(const TextItemSPtr& value);
    Builder& set_leg2(const TextItemSPtr& value);
};

} // namespace orvek

#endif
