/*
 * Supplies the builders and downcasts of the two word-processing text styles, each builder
 * starting from a newly allocated style that its setters fill.
 */
#include "docx/text/docx_text_style-partial.h"

#include "docx/text/docx_text_style.h"

namespace docx {

ORVEK_BUILDER_DEFINITIONS(DocxTextStylePartial, DocxTextStyle, orvek::TextStylePartial)
ORVEK_BUILDER_DEFINITIONS(DocxHyperlinkStylePartial, DocxHyperlinkStyle, orvek::TextStylePartial)

DocxTextStylePartial::Builder::Builder() : orvek::TextStylePartial::Builder(new DocxTextStyle()) {}
DocxHyperlinkStylePartial::Builder::Builder() : orvek::TextStylePartial::Builder(new DocxHyperlinkStyle()) {}

// Null stays null, but a wrong type goes unnoticed, so the caller must know the kind beforehand.
DocxTextStyleSPtr DocxTextStylePartial::downcast(const orvek::ObjectSPtr& object) {
    return boost::static_pointer_cast<DocxTextStyle>(object);
}

DocxHyperlinkStyleSPtr DocxHyperlinkStylePartial::downcast(const orvek::ObjectSPtr& object) {
    return boost::static_pointer_cast<DocxHyperlinkStyle>(object);
}

} // namespace docx
