// Rows of the dispatch for the parts the package layer handles: extended
// and core properties, comments, chart-shapes drawings, relationships and
// themes outside the theme folder.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "docx/part/content_part-mixin.h"
#include "open_xml/part/app_properties_part.h"
#include "open_xml/part/core_properties_part.h"
#include "open_xml/part/drawing_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/theme_part.h"

#include <boost/make_shared.hpp>

namespace docx {

// The handler is made and subscribed even when call.own is false; the flag decides only whether
// the part is explained. A failed subscription returns before that.
qv::ECode DocxDocument::explainAppProperties(const PartCall& call) {
    const ooxml::AppPropertiesPartSPtr handler = boost::make_shared<ooxml::AppPropertiesPart>(shared_from_this());
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

// One handler serves the whole document. The first call creates and subscribes it, and later calls
// reuse it, so it is not subscribed a second time.
qv::ECode DocxDocument::explainCoreProperties(const PartCall& call) {
    if (!coreProperties_) {
        coreProperties_ = boost::make_shared<ooxml::CorePropertiesPart>(shared_from_this(), mTimeAgency);
        QV_TRY(subscribe(coreProperties_));
    }
    if (call.own)
        QV_TRY(coreProperties_->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainComments(const PartCall& call) {
    // Comments are not merged: every version explains into nothing, so the
    // part and the relationships to it leave the result.
    if (call.own) {
        LGR_LOG(lgr::Warning) << "the comments of " << call.part->path()->value() << " in the "
                              << ContentPartMixin::inputName(source())
                              << " document and their anchors are dropped: the merged document holds no comments";
    }
    call.out.reset();
    return qv::ok;
}

// Drops the part as explainComments does, but without a warning, since that method already reports
// the loss.
qv::ECode DocxDocument::explainCommentsCompanion(const PartCall& call) {
    call.out.reset();
    return qv::ok;
}

// Each call makes a handler bound to the path and relationships of its part. The list, shared with
// explainTheme, keeps it in the order of the calls.
qv::ECode DocxDocument::explainDrawing(const PartCall& call) {
    const ooxml::DrawingPartSPtr handler =
        boost::make_shared<ooxml::DrawingPart>(shared_from_this(), call.part->path(), call.relationships);
    drawingAndThemeHandlers_.push_back(handler);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainRelationships(const PartCall& call) {
    const ooxml::RelationshipPartSPtr handler =
        boost::make_shared<ooxml::RelationshipPart>(shared_from_this(), call.part->path(), context_);
    // Stored by path, so a second call for the same path replaces the handler kept for it.
    relationshipHandlers_[call.part->path()] = handler;
    QV_TRY(subscribe(handler));
    // Unlike the other handlers, this one also needs the path remapping and the replacements of
    // relationship types to explain its part.
    if (call.own)
        QV_TRY(handler->explain(call.part, pathRemap(), relationshipTypeReplacements(), call.out));
    return qv::ok;
}

// Works as explainDrawing does and adds to the same list, so code that goes through that list
// meets both kinds of handler.
qv::ECode DocxDocument::explainTheme(const PartCall& call) {
    const ooxml::ThemePartSPtr handler =
        boost::make_shared<ooxml::ThemePart>(shared_from_this(), call.part->path(), call.relationships);
    drawingAndThemeHandlers_.push_back(handler);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

} // namespace docx
