#include "docx/part/content_sequence_part-mixin.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/w_names.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merged_blob.h"

#include <libxml/tree.h>

namespace docx {

namespace {

// The XML blob of a merged value and how it came about; an unchanged
// value is an XML blob itself.
orvek::XmlBlobSPtr blobOf(const orvek::BlobSPtr& value, orvek::MergeDetail& detail) {
    orvek::BlobSPtr blob = value;
    detail = orvek::MergeDetail();
    if (value && orvek::ObjectFactory::isA(*value, orvek::MergedBlobPartial::staticInprocId())) {
        const orvek::MergedBlobSPtr merged = orvek::MergedBlobPartial::downcast(value);
        detail = merged->detail();
        blob = merged->blob();
    }
    if (!blob || !orvek::ObjectFactory::isA(*blob, orvek::XmlBlobPartial::staticInprocId()))
        return orvek::XmlBlobSPtr();
    return orvek::XmlBlobPartial::downcast(blob);
}

qv::ECode markCopy(xmlNode* copy, const orvek::MergeDetail& detail,
                   const boost::shared_ptr<ContentSequencePartMixin::ProviderNotifier>& provider, xmlNs* w,
                   const DocxDocumentContextSPtr& context) {
    DocxMetadataSPtr metadata;
    QV_TRY(DocxMetadata::obtain(provider, detail.source(), metadata));
    // Without the source's metadata the element is written unmarked.
    if (!metadata)
        return qv::ok;
    std::string author;
    QV_TRY(metadata->authorString(author));
    QV_TRY(RevisionPartMixin::addRevisionInfo(copy, detail.action(), author, metadata->markDate(), w, context));
    return qv::ok;
}

} // namespace

qv::ECode ContentSequencePartMixin::reformContentSequence(const orvek::ObjectSPtr& object,
                                                          const boost::shared_ptr<ProviderNotifier>& provider,
                                                          const DocxDocumentContextSPtr& context, xmlNode* parent,
                                                          DocSet& docs, bool move) {
    if (!object || !orvek::ObjectFactory::isA(*object, orvek::SequencePartial::staticInprocId()) || !parent ||
        !parent->doc || !context)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* const root = xmlDocGetRootElement(parent->doc);
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    xmlNs* const w = xml::XmlNode::searchNamespace(root, xml::NamespaceName("w"));
    if (!w)
        return QV_FAIL(qv::null, "no w namespace found");
    const orvek::SequenceSPtr sequence = orvek::SequencePartial::downcast(object);
    if (sequence->values().empty())
        return qv::ok;

    const bool trackChanges = context->options().trackChanges;
    // Whether the last element written is a table: two tables in a row
    // would join into one, so an empty paragraph goes between them.
    bool afterTable = false;
    for (const orvek::BlobSPtr& value : sequence->values()) {
        orvek::MergeDetail detail;
        const orvek::XmlBlobSPtr blob = blobOf(value, detail);
        xmlNode* const element = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
        if (!element)
            return QV_FAIL(qv::unexpected, "a merged block is no XML element");
        const std::string name = reinterpret_cast<const char*>(element->name);
        const bool tracked = trackChanges && RevisionPartMixin::nodeCanHaveRevisionInfo(name);
        // A removal that is not kept as a tracked deletion.
        if (!tracked && detail.action() == orvek::EMergeAction::removed())
            continue;
        const bool table = name == "tbl";
        if (table && afterTable) {
            if (!xmlNewChild(parent, w, wnames::bad("p"), nullptr))
                return QV_FAIL(qv::null, nullptr);
        }
        afterTable = table;
        xmlNode* copy = nullptr;
        // No shared DOM-wrap context: libxml2 then declares namespaces on
        // the source element, and the inputs are read by other threads.
        if (move)
            QV_TRY(xml::XmlElement::moveElement(blob->xmlElement(), parent, copy));
        else
            QV_TRY(xml::XmlElement::cloneElement(blob->xmlElement(), parent, copy));
        if (tracked && (detail.action() == orvek::EMergeAction::added() ||
                        detail.action() == orvek::EMergeAction::removed()))
            QV_TRY(markCopy(copy, detail, provider, w, context));
        docs.insert(blob->xmlElement()->doc());
    }
    return qv::ok;
}

} // namespace docx
