#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_PARTIAL_H

// Generated layer of itemized passages: the grammar part and the items. The
// level has no type identifier of its own (it answers that of Object) and
// is not registered, so its builder cannot start from a clone.

#include "orvek/object/object.h"
#include "orvek/text/grammar_part.h"

#include <vector>

namespace orvek {

class TextItem;
class TextItemizedPassage;
typedef boost::shared_ptr<TextItem> TextItemSPtr;
typedef boost::shared_ptr<TextItemizedPassage> TextItemizedPassageSPtr;

class TextItemizedPassagePartial : public Object {
public:
    class Builder;

    static const std::uint32_t bitmask_grammarPart = 0x1u;
    static const std::uint32_t bitmask_items = 0x2u;

    // The unit by which the items were cut.
    const EGrammarPart& grammarPart() const { return grammarPart_; }
    bool exist_grammarPart() const { return (hasBits_ & bitmask_grammarPart) != 0; }
    // The items of all paragraphs in order, each paragraph's followed by its mark.
    const std::vector<TextItemSPtr>& items() const { return items_; }
    bool exist_items() const { return (hasBits_ & bitmask_items) != 0; }

    static TextItemizedPassageSPtr downcast(const ObjectSPtr& object);
    TextItemizedPassageSPtr shared_from_this();
    boost::shared_ptr<const TextItemizedPassage> shared_from_this() const;

protected:
    TextItemizedPassagePartial();
    TextItemizedPassagePartial(const TextItemizedPassagePartial&);
    ~TextItemizedPassagePartial() override;

private:
    std::uint32_t hasBits_ = 0;
    EGrammarPart grammarPart_;
    std::vector<TextItemSPtr> items_;
};

class TextItemizedPassagePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    explicit Builder(TextItemizedPassage* adopt);
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_grammarPart(const EGrammarPart& value);
    Builder& clear_grammarPart();
    Builder& set_items(const std::vector<TextItemSPtr>& value);
    std::vector<TextItemSPtr>* mutable_items();
    Builder& erase_items();

    const TextItemizedPassage& build() const;
    TextItemizedPassageSPtr finalize();
};

} // namespace orvek

#endif
