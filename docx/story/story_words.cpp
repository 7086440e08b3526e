/*
 * Turns a range of story blocks into a text passage, and a merged passage back into blocks, by
 * handing the work to TextPassagePartMixin. Both directions take the hyperlink, paragraph and run
 * descriptors from one style observer, so neither runs without it. An error of the mixin goes back
 * to the caller through QV_TRY.
 */
#include "docx/story/story_words.h"

#include "core/error/qverror.h"
#include "docx/story/text_passage_part-mixin.h"
#include "docx/text/docx_style_observer.h"
#include "open_xml/part/part_base.h"

namespace docx {
namespace story {

qv::ECode rangeToPassage(const DocxStyleObserverSPtr& observer, const orvek::ObjectSPtr& range,
                         const orvek::DescriptorSPtr& descriptor, const DocxDocumentContextSPtr& context,
                         orvek::ObjectSPtr& out) {
    if (!observer)
        return QV_FAIL(qv::null, "no style observer for the word merge");
    QV_TRY(TextPassagePartMixin::subsequenceToTextPassage(range, descriptor, context,
                                                          observer->hyperlinkDocxStyleDescriptor(),
                                                          observer->pPrDocxStyleDescriptor(),
                                                          observer->rPrDocxStyleDescriptor(), out));
    return qv::ok;
}

qv::ECode passageToBlocks(ooxml::PartBase& part, const DocxStyleObserverSPtr& observer,
                          const orvek::ObjectSPtr& passage, const DocxDocumentContextSPtr& context,
                          orvek::ObjectSPtr& out) {
    if (!observer)
        return QV_FAIL(qv::null, "no style observer for the word merge");
    // Taken before the document is fetched and held until the function returns, because the mixin
    // makes the new paragraphs in that document.
    const ooxml::PartBase::PackLock lock = part.lockPackXmlDoc();
    const xml::XmlDocSPtr doc = part.getPackXmlDoc();
    if (!doc)
        return QV_FAIL(qv::null, "the part has no output document");
    QV_TRY(TextPassagePartMixin::textPassageToSequence(
        passage, part.provider(), observer->hyperlinkDocxStyleDescriptor(), observer->pPrDocxStyleDescriptor(),
        observer->rPrDocxStyleDescriptor(), context, doc, out));
    return qv::ok;
}

} // namespace story
} // namespace docx
