// Rows of the dispatch for the story parts: the main document, endnotes,
// footnotes, headers and footers.
//
// The notes rows need the settings handler (qv::null when it is empty) and
// give it the new notes handler before the part is explained. Headers and
// footers subscribe themselves together with their style observer.

#include "docx/docx_document.h"

#include "core/error/qverror.h"

namespace docx {

qv::ECode DocxDocument::explainDocumentPart(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainEndnotes(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainFootnotes(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainFooter(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainHeader(const PartCall& call) { return notWired(call); }

} // namespace docx
