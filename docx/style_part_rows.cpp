// Rows of the dispatch for numbering, styles, font tables, web settings
// and the glossary document.
//
// Only "/word/numbering.xml" sets the document's numbering handler: a
// glossary numbering part gets a handler of its own that the main
// document, headers and footers never see.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "docx/part/font_table_part.h"
#include "docx/part/glossary_font_table_part.h"
#include "docx/part/web_settings_part.h"
#include "open_xml/part/part.h"

#include <boost/make_shared.hpp>

namespace docx {

qv::ECode DocxDocument::explainNumbering(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainStyles(const PartCall& call) { return notWired(call); }

qv::ECode DocxDocument::explainFontTable(const PartCall& call) {
    const auto handler = boost::make_shared<FontTablePart>(shared_from_this(), FontTablePart::thePath, call.relationships);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainGlossaryFontTable(const PartCall& call) {
    const auto handler = boost::make_shared<GlossaryFontTablePart>(shared_from_this(), call.relationships);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainWebSettings(const PartCall& call) {
    const auto handler = boost::make_shared<WebSettingsPart>(shared_from_this(), call.relationships);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainGlossaryDocument(const PartCall& call) { return notWired(call); }

} // namespace docx
