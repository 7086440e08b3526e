#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEM_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEM_H

// The root of the pieces that the word-level merge diffs: segments of a
// paragraph's text, paragraph marks and merged items. The root compares by
// type alone; each piece with content overrides isEqual.

#include "core/error/object/error.h"
#include "orvek/text/text_item-partial.h"

#include <string>

namespace i18n {
class UnderscoreLocale;
} // namespace i18n

namespace orvek {

class TextItem : public TextItemPartial {
public:
    // Equal exactly when both items are of the same type; qv::null for a null other.
    [[nodiscard]] virtual qv::ECode isEqual(const TextItemSPtr& other, bool& equal) const;
    // A debug text of the item.
    virtual std::string stringValue() const;
    // The language of the item, when it has one; `locale` is unchanged otherwise.
    virtual bool getLocale(i18n::UnderscoreLocale& locale) const;

    // Equality for the diffs; a failing comparison counts as different and
    // leaves no report.
    class Compare {
    public:
        bool impl(const TextItemSPtr& a, const TextItemSPtr& b) const;
        bool operator()(const TextItemSPtr& a, const TextItemSPtr& b) const { return impl(a, b); }
    };

protected:
    friend class TextItemPartial;
    friend class TextItemPartial::Builder;

    TextItem() = default;
    TextItem(const TextItem&) = default;
    explicit TextItem(const TextParagraphSPtr& paragraph) : TextItemPartial(paragraph) {}
};

} // namespace orvek

#endif
