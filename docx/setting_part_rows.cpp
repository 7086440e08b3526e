// Rows of the dispatch for the settings parts: the document's settings,
// kept for the notes rows, and the glossary's settings.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/setting/settings_part.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/part/part.h"

#include <boost/make_shared.hpp>

namespace docx {

qv::ECode DocxDocument::explainSettings(const PartCall& call) {
    if (!settings_) {
        settings_ = boost::make_shared<SettingsPart>(shared_from_this(), call.relationships);
        QV_TRY(subscribe(settings_));
    }
    if (call.own)
        QV_TRY(settings_->explain(call.part, call.out, context_->takeParsedPart(call.part->path()->value())));
    return qv::ok;
}

qv::ECode DocxDocument::explainGlossarySettings(const PartCall& call) {
    const GlossarySettingsPartSPtr handler = boost::make_shared<GlossarySettingsPart>(shared_from_this(),
                                                                                      call.relationships);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

} // namespace docx
