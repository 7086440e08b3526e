// Rows of the dispatch for parts of the package layer that this format
// treats its own way: comments, chart-shapes drawings and themes outside
// the theme folder. The package document has the rows of the extended and
// core properties and of relationships parts.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "docx/part/content_part-mixin.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/part/common/drawing_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/common/theme_part.h"

#include <boost/make_shared.hpp>

namespace docx {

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

qv::ECode DocxDocument::explainCommentsCompanion(const PartCall& call) {
    call.out.reset();
    return qv::ok;
}

qv::ECode DocxDocument::explainDrawing(const PartCall& call) {
    const ooxml::DrawingPartSPtr handler =
        boost::make_shared<ooxml::DrawingPart>(shared_from_this(), call.part->path(), call.relationships);
    drawingAndThemeHandlers_.push_back(handler);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainTheme(const PartCall& call) {
    const ooxml::ThemePartSPtr handler =
        boost::make_shared<ooxml::ThemePart>(shared_from_this(), call.part->path(), call.relationships);
    drawingAndThemeHandlers_.push_back(handler);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

} // namespace docx
