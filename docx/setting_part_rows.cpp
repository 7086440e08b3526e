// Rows of the dispatch for the settings parts: the document's settings,
// kept for the notes rows, and the glossary's settings.

#include "docx/docx_document.h"

#include "core/error/qverror.h"

namespace docx {

qv::ECode DocxDocument::explainSettings(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainGlossarySettings(const PartCall& call) { return notWired(call); }

} // namespace docx
