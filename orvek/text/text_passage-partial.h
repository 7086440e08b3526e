#ifndef DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_PARTIAL_H

// Field layer of text passages: the paragraphs in text order.

#include "orvek/object/object.h"

namespace orvek {

class TextPassage;
class TextParagraph;
typedef boost::shared_ptr<TextPassage> TextPassageSPtr;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;

#define ORVEK_TEXT_PASSAGE_FIELDS(X)                                  \
    /* Shared with the passage's clones and the items cut from it. */ \
    X(LIST, TextParagraphSPtr, paragraphs, )

class TextPassagePartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(TextPassage, TextPassageSPtr)

public:
    class Builder;

protected:
    TextPassagePartial();
    TextPassagePartial(const TextPassagePartial&);
    ~TextPassagePartial() override;

    ORVEK_FIELDS(ORVEK_TEXT_PASSAGE_FIELDS)
};

class TextPassagePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(TextPassage, TextPassageSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(TextPassagePartial, ORVEK_TEXT_PASSAGE_FIELDS)
};

} // namespace orvek

#endif
