// Rows of the dispatch for numbering, styles, font tables, web settings
// and the glossary document.
//
// Only "/word/numbering.xml" sets the document's numbering handler: a
// glossary numbering part gets a handler of its own that the main
// document, headers and footers never see.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/handlers/font_table_part.h"
#include "docx/part/handlers/glossary_document_part.h"
#include "docx/part/handlers/glossary_font_table_part.h"
#include "docx/part/handlers/numbering_part.h"
#include "docx/part/handlers/styles_part.h"
#include "docx/part/handlers/web_settings_part.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/part/part.h"

#include <boost/make_shared.hpp>

namespace docx {

namespace {

// Makes handlers for numbering, styles, font table, web settings and glossary document parts and
// passes the call on to them. The numbering row keeps its handler in one of two members, one for
// the main document and one for the glossary, and the styles and glossary document rows hand on
// whichever of them is set at that moment. Numbering therefore has to be dispatched before the
// rows that read it. A failing step ends its row with that step's code.
const char theGlossaryFolder[] = "/word/glossary/";

// The match is anchored at position 0 and includes the closing slash:
// "/word/glossary/numbering.xml" is inside, "/word/numbering.xml" is not.
bool inGlossary(const ooxml::PartSPtr& part) { return part->path()->value().rfind(theGlossaryFolder, 0) == 0; }

} // namespace

qv::ECode DocxDocument::explainNumbering(const PartCall& call) {
    // Stays null until an exact path match picks the class; any other path fails before anything
    // is subscribed.
    NumberingPartSPtr handler;
    if (call.part->path()->value() == NumberingPart::thePath->value())
        handler = boost::make_shared<NumberingPart>(shared_from_this(), context_, call.relationships);
    else if (call.part->path()->value() == GlossaryNumberingPart::thePath->value())
        handler = boost::make_shared<GlossaryNumberingPart>(shared_from_this(), context_, call.relationships);
    else
        return QV_FAIL(qv::unexpected, qv::withDetails("numbering part at an unknown path",
                                                       {{"part->path()->value()", call.part->path()->value()}})
                                           .c_str());
    QV_TRY(subscribe(handler));
    if (!call.own)
        return qv::ok;
    (inGlossary(call.part) ? glossaryNumbering_ : numbering_) = handler;
    // The handler is already stored here, so it stays kept even if explaining fails.
    QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainStyles(const PartCall& call) {
    const auto handler =
        boost::make_shared<StylesPart>(shared_from_this(), call.part->path(), call.part->contentType(), timeAgency_);
    // Passes the pointer as it is now, null if no numbering handler has been kept yet.
    handler->setNumberingPart(inGlossary(call.part) ? glossaryNumbering_ : numbering_);
    // False without a context.
    handler->setKeepBaseStyles(context_ && context_->options().trackChanges);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainFontTable(const PartCall& call) {
    const auto handler = boost::make_shared<FontTablePart>(shared_from_this(), FontTablePart::thePath, call.relationships);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainGlossaryFontTable(const PartCall& call) {
    const auto handler = boost::make_shared<GlossaryFontTablePart>(shared_from_this(), call.relationships);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainWebSettings(const PartCall& call) {
    const auto handler = boost::make_shared<WebSettingsPart>(shared_from_this(), call.relationships);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainGlossaryDocument(const PartCall& call) {
    const auto handler = boost::make_shared<GlossaryDocumentPart>(shared_from_this(), context_, call.relationships);
    // Takes the glossary's numbering handler, not the main document's.
    handler->setNumberingPart(glossaryNumbering_);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

} // namespace docx
