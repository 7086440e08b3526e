// Rows of the dispatch for the story parts: the main document, endnotes,
// footnotes, headers and footers.
//
// The notes handlers are kept: the main document's handler rewrites its
// note references through them, and the settings handler lists their
// special notes. Headers and footers subscribe themselves. The story
// handlers follow the numbering handler's renumbered lists and put back the
// document's shapetype templates.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "docx/story/document_part.h"
#include "docx/story/footer_part.h"
#include "docx/story/header_part.h"
#include "docx/part/notes_part.h"
#include "docx/part/handlers/numbering_part.h"
#include "docx/setting/settings_part.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/part/part.h"

#include <boost/make_shared.hpp>

namespace docx {

namespace {

// The handler's remap index, held through the handler; empty without one.
NumberingRemapSPtr remapOf(const NumberingPartSPtr& numbering) {
    return numbering ? NumberingRemapSPtr(numbering, &numbering->remapIndex()) : NumberingRemapSPtr();
}

} // namespace

qv::ECode DocxDocument::explainDocumentPart(const PartCall& call) {
    const DocumentPartSPtr handler = boost::make_shared<DocumentPart>(
        shared_from_this(), context_, timeAgency_, call.relationships, endnotes_, footnotes_, metadata_,
        remapOf(numbering_), shapetype_);
    QV_TRY(adopt(handler, call));
    return qv::ok;
}

qv::ECode DocxDocument::explainEndnotes(const PartCall& call) {
    endnotes_ =
        boost::make_shared<EndnotesPart>(shared_from_this(), context_, call.relationships, remapOf(numbering_));
    QV_TRY(subscribe(endnotes_));
    if (settings_)
        settings_->setEndnotesPart(endnotes_);
    if (call.own)
        QV_TRY(endnotes_->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode DocxDocument::explainFootnotes(const PartCall& call) {
    footnotes_ =
        boost::make_shared<FootnotesPart>(shared_from_this(), context_, call.relationships, remapOf(numbering_));
    QV_TRY(subscribe(footnotes_));
    if (settings_)
        settings_->setFootnotesPart(footnotes_);
    if (call.own)
        QV_TRY(footnotes_->explain(call.part, call.out));
    return qv::ok;
}

namespace {

template <class Handler>
qv::ECode explainStory(const boost::shared_ptr<DocxDocument>& document, const DocxDocument::PartCall& call) {
    const boost::shared_ptr<Handler> handler =
        boost::make_shared<Handler>(document, document->context(), call.part->path(), call.relationships,
                                    document->metadata(), remapOf(document->numberingHandler()),
                                    document->shapetype());
    QV_TRY(handler->subscribe());
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

} // namespace

qv::ECode DocxDocument::explainFooter(const PartCall& call) {
    QV_TRY(explainStory<FooterPart>(shared_from_this(), call));
    return qv::ok;
}

qv::ECode DocxDocument::explainHeader(const PartCall& call) {
    QV_TRY(explainStory<HeaderPart>(shared_from_this(), call));
    return qv::ok;
}

} // namespace docx
