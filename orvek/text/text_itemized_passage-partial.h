#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_PARTIAL_H

// Field layer of itemized passages: the grammar part and the items. The
// level has no type identifier of its own (it answers that of Object) and
// is not registered, so its builder cannot start from a clone.

#include "orvek/object/object.h"
#include "orvek/text/grammar_part.h"

namespace orvek {

class TextItem;
class TextItemizedPassage;
typedef boost::shared_ptr<TextItem> TextItemSPtr;
typedef boost::shared_ptr<TextItemizedPassage> TextItemizedPassageSPtr;

#define ORVEK_TEXT_ITEMIZED_PASSAGE_FIELDS(X)                                           \
    /* The unit by which the items were cut. */                                        \
    X(FIELD, EGrammarPart, grammarPart, )                                               \
    /* The items of all paragraphs in order, each paragraph's followed by its mark. */ \
    X(LIST, TextItemSPtr, items, )

class TextItemizedPassagePartial : public Object {
public:
    class Builder;

    static TextItemizedPassageSPtr downcast(const ObjectSPtr& object);
    TextItemizedPassageSPtr shared_from_this();
    boost::shared_ptr<const TextItemizedPassage> shared_from_this() const;

protected:
    TextItemizedPassagePartial();
    TextItemizedPassagePartial(const TextItemizedPassagePartial&);
    ~TextItemizedPassagePartial() override;

    ORVEK_FIELDS(ORVEK_TEXT_ITEMIZED_PASSAGE_FIELDS)
};

class TextItemizedPassagePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    explicit Builder(TextItemizedPassage* adopt);
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(TextItemizedPassagePartial, ORVEK_TEXT_ITEMIZED_PASSAGE_FIELDS)

    const TextItemizedPassage& build() const;
    TextItemizedPassageSPtr finalize();
};

} // namespace orvek

#endif
