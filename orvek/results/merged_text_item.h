#ifndef DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_H
#define DOVETEL_ORVEK_RESULTS_MERGED_TEXT_ITEM_H

// One item of a word-level merge result. It compares like the root text
// item: any two merged items are equal, whatever they hold.

#include "orvek/results/merged_text_item-partial.h"

namespace orvek {

class MergedTextItem : public MergedTextItemPartial {
public:
    ~MergedTextItem() override;

    // The item that stands for the merged one: base, else leg 1, else leg 2.
    const TextItemSPtr& representativeItem() const;

    // The debug texts of base, leg 1 and leg 2 ("<null>" for a missing one)
    // joined by " // ".
    std::string stringValue() const override;

protected:
    friend class MergedTextItemPartial;
    friend class MergedTextItemPartial::Builder;

    MergedTextItem() = default;
    MergedTextItem(const MergedTextItem&) = default;
};

} // namespace orvek

#endif
