// Rows of the dispatch for numbering, styles, font tables, web settings
// and the glossary document.
//
// Only "/word/numbering.xml" sets the document's numbering handler: a
// glossary numbering part gets a handler of its own that the main
// document, headers and footers never see.

#include "docx/docx_document.h"

#include "core/error/qverror.h"

namespace docx {

qv::ECode DocxDocument::explainNumbering(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainStyles(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainFontTable(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainGlossaryFontTable(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainWebSettings(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainGlossaryDocument(const PartCall& call) { return notWired(call); }

} // namespace docx
