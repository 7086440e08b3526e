#ifndef DOVETEL_DOCX_TEXT_DOCX_TEXT_STYLE_PARTIAL_H
#define DOVETEL_DOCX_TEXT_DOCX_TEXT_STYLE_PARTIAL_H

// Field layers of the word-processing text styles: the property element
// of a run or paragraph style, the instruction of a hyperlink style, and
// the element each replaced when the style is a merge result.

#include "core/xml/xml_element.h"
#include "orvek/text/text_style.h"

namespace docx {

class DocxTextStyle;
class DocxHyperlinkStyle;
typedef boost::shared_ptr<DocxTextStyle> DocxTextStyleSPtr;
typedef boost::shared_ptr<DocxHyperlinkStyle> DocxHyperlinkStyleSPtr;

#define DOCX_TEXT_STYLE_FIELDS(X)                                                  \
    /* The w:rPr or w:pPr; null for a run or paragraph without properties. */      \
    X(FIELD, xml::XmlElementSPtr, propsElement, )                                  \
    /* Merge results only: the properties these replaced; may be null while set. */ \
    X(FIELD, xml::XmlElementSPtr, prevPropsElement, )

class DocxTextStylePartial : public orvek::TextStyle {
public:
    class Builder;

    // No check of the type.
    static DocxTextStyleSPtr downcast(const orvek::ObjectSPtr& object);
    // Whether a previous element was recorded, also a null one.
    bool changed_prevPropsElement() const { return exist_prevPropsElement(); }

protected:
    DocxTextStylePartial() = default;
    DocxTextStylePartial(const DocxTextStylePartial&) = default;

    ORVEK_FIELDS(DOCX_TEXT_STYLE_FIELDS)
};

class DocxTextStylePartial::Builder : public orvek::TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(DocxTextStyle, DocxTextStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(DocxTextStylePartial, DOCX_TEXT_STYLE_FIELDS)
};

#define DOCX_HYPERLINK_STYLE_FIELDS(X)                                    \
    /* The w:instrText of the HYPERLINK field. */                          \
    X(FIELD, xml::XmlElementSPtr, instrTextElement, )                      \
    /* Merge results only: the instruction this one replaced. */          \
    X(FIELD, xml::XmlElementSPtr, prevInstrTextElement, )

class DocxHyperlinkStylePartial : public orvek::TextStyle {
public:
    class Builder;

    static DocxHyperlinkStyleSPtr downcast(const orvek::ObjectSPtr& object);

protected:
    DocxHyperlinkStylePartial() = default;
    DocxHyperlinkStylePartial(const DocxHyperlinkStylePartial&) = default;

    ORVEK_FIELDS(DOCX_HYPERLINK_STYLE_FIELDS)
};

class DocxHyperlinkStylePartial::Builder : public orvek::TextStylePartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(DocxHyperlinkStyle, DocxHyperlinkStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(DocxHyperlinkStylePartial, DOCX_HYPERLINK_STYLE_FIELDS)
};

} // namespace docx

#endif
