#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_PARTIAL_H

// Field layer of paragraphs: the UTF-8 text, its language, the range
// styles and the styles of the paragraph mark. A plain shared value, not a
// merge object; finalize sets up shared_from_this.

#include "core/i18n/locale_name.h"
#include "orvek/object/partial_support.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace orvek {

class TextParagraph;
class TextParagraphStyle;
class TextStyle;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;

#define ORVEK_TEXT_PARAGRAPH_FIELDS(X)                                              \
    /* UTF-8. */                                                                   \
    X(FIELD, std::string, text, )                                                  \
    X(FIELD, i18n::UnderscoreLocale, locale, )                                     \
    /* Over byte ranges of the text. */                                            \
    X(LIST, TextParagraphStyleSPtr, styles, )                                      \
    /* Of the paragraph mark: they apply to the paragraph as a whole. */           \
    X(LIST, TextStyleSPtr, markStyles, )

class TextParagraphPartial : public boost::enable_shared_from_this<TextParagraph> {
public:
    class Builder;

    // Whether the locale was set.
    bool valid_locale() const { return exist_locale(); }

protected:
    TextParagraphPartial();
    TextParagraphPartial(const TextParagraphPartial&);
    TextParagraphPartial& operator=(const TextParagraphPartial&) = delete;
    ~TextParagraphPartial();

    ORVEK_FIELDS(ORVEK_TEXT_PARAGRAPH_FIELDS)
};

class TextParagraphPartial::Builder {
    ORVEK_VALUE_BUILDER(TextParagraphPartial, TextParagraph, TextParagraphSPtr)
    ORVEK_FIELD_ACCESSORS(ORVEK_TEXT_PARAGRAPH_FIELDS)
};

} // namespace orvek

#endif
