#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_PARTIAL_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_PARTIAL_H

// Field layer of merged text items: how the item came about and the
// item as it stood in each version (null where a version lacks it). The
// inherited paragraph stays null. No has-bits; the conflict check sets the
// detail's flag through mutable_detail.

#include "orvek/results/merge_detail.h"
#include "orvek/text/text_item.h"

namespace orvek {

class MergedTextItem;
typedef boost::shared_ptr<MergedTextItem> MergedTextItemSPtr;

#define ORVEK_MERGED_TEXT_ITEM_FIELDS(X) \
    X(FIELD, MergeDetail, detail, )      \
    X(FIELD, TextItemSPtr, base, )       \
    X(FIELD, TextItemSPtr, leg1, )       \
    X(FIELD, TextItemSPtr, leg2, )

class MergedTextItemPartial : public TextItem {
    ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(MergedTextItem, MergedTextItemSPtr)

public:
    class Builder;

protected:
    MergedTextItemPartial() = default;
    MergedTextItemPartial(const MergedTextItemPartial&) = default;

    ORVEK_PLAIN_FIELDS(ORVEK_MERGED_TEXT_ITEM_FIELDS)
};

class MergedTextItemPartial::Builder : public TextItemPartial::Builder {
public:
    Builder();
    ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(MergedTextItem, MergedTextItemSPtr)
    ORVEK_TEXT_ITEM_BUILDER_SETTERS
    ORVEK_PLAIN_BUILDER_FIELDS(MergedTextItemPartial, ORVEK_MERGED_TEXT_ITEM_FIELDS)
};

} // namespace orvek

#endif
