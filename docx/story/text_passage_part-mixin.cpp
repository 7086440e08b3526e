/*
 * Converts both ways between a run of paragraph XML elements held in a sequence and a single text
 * passage object. One direction gathers the elements a subsequence covers and has
 * ParagraphTextPartMixin build the passage; the other has it make paragraph nodes, then wraps each
 * in an XML blob. Both assign the output only after every step has succeeded, so a failed call
 * leaves the caller's pointer as it was.
 */
#include "docx/story/text_passage_part-mixin.h"

#include "core/error/qverror.h"
#include "docx/configuration/docx_document_context.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/object/sub_sequence.h"
#include "orvek/object/xml_blob.h"
#include "orvek/text/text_passage.h"

#include <libxml/tree.h>

namespace docx {

qv::ECode TextPassagePartMixin::subsequenceToTextPassage(const orvek::ObjectSPtr& range,
                                                         const orvek::DescriptorSPtr& descriptor,
                                                         const DocxDocumentContextSPtr& context,
                                                         const orvek::DescriptorSPtr& hyperlinkStyle,
                                                         const orvek::DescriptorSPtr& pPrStyle,
                                                         const orvek::DescriptorSPtr& rPrStyle,
                                                         orvek::ObjectSPtr& out) {
    const orvek::SubSequenceSPtr subsequence = orvek::SubSequence::downcast(range);
    if (!subsequence || !context)
        return QV_FAIL(qv::null, nullptr);
    std::vector<xml::XmlElementSPtr> paragraphs;
    // A subsequence without a sequence is not an error here: the paragraph list stays empty and is
    // still passed on.
    if (const orvek::SequenceSPtr& sequence = subsequence->sequence()) {
        const auto& values = sequence->values();
        // Both bounds are inclusive, so toIndex must be a real position: with 4 values, 1 to 3
        // yields three paragraphs, while a toIndex of 4 fails. This also rejects an empty
        // sequence. A fromIndex above toIndex passes and selects nothing.
        if (subsequence->toIndex() >= values.size())
            return QV_FAIL(qv::impossible, nullptr);
        for (std::size_t index = subsequence->fromIndex(); index <= subsequence->toIndex(); ++index) {
            const orvek::BlobSPtr& value = values[index];
            // One element of another type fails the whole conversion instead of being skipped.
            if (!orvek::ObjectFactory::isA(value, orvek::XmlBlobPartial::staticInprocId()))
                return QV_FAIL(qv::unexpected, nullptr);
            paragraphs.push_back(orvek::XmlBlobPartial::downcast(value)->xmlElement());
        }
    }
    orvek::TextPassageSPtr passage;
    QV_TRY(ParagraphTextPartMixin::getTextPassage(context->defaultLocales(), paragraphs, hyperlinkStyle, pPrStyle,
                                              rPrStyle, range->source(), descriptor, passage));
    out = passage;
    return qv::ok;
}

qv::ECode TextPassagePartMixin::textPassageToSequence(const orvek::ObjectSPtr& passage,
                                                      const ParagraphTextPartMixin::ProviderSPtr& provider,
                                                      const orvek::DescriptorSPtr& hyperlinkStyle,
                                                      const orvek::DescriptorSPtr& pPrStyle,
                                                      const orvek::DescriptorSPtr& rPrStyle,
                                                      const DocxDocumentContextSPtr& context,
                                                      const xml::XmlDocSPtr& packDoc, orvek::ObjectSPtr& out) {
    const orvek::TextPassageSPtr merged = orvek::TextPassage::downcast(passage);
    // The root is handed to makeParagraphs, so a missing document and one without a root element
    // are both refused.
    xmlNode* const root = packDoc ? xmlDocGetRootElement(packDoc.get()) : nullptr;
    if (!merged || !root)
        return QV_FAIL(qv::null, nullptr);
    std::vector<xmlNode*> paragraphs;
    QV_TRY(ParagraphTextPartMixin::makeParagraphs(merged, provider, hyperlinkStyle, pPrStyle, rPrStyle, root, context,
                                              paragraphs));
    orvek::SequencePartial::Builder sequence;
    for (xmlNode* p : paragraphs) {
        // Unlinking must come before the owned wrapper is created, because libxml2 frees nodes
        // still linked into a tree along with their document. The node keeps its doc pointer after
        // this, and packDoc goes to the wrapper with it.
        xmlUnlinkNode(p);
        orvek::XmlBlob::Builder blob;
        blob.set_xmlElement(xml::XmlElementFactory::create(p, packDoc, xml::XmlObject::owned));
        orvek::XmlBlobSPtr value;
        QV_TRY(blob.finalize(value));
        sequence.mutable_values()->push_back(value);
    }
    out = sequence.finalize();
    return qv::ok;
}

} // namespace docx
