#include "docx/part/story_support.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/content/shapetype.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/element_names.h"
#include "docx/part/field_part-mixin.h"
#include "orvek/object/object_factory.h"
#include "orvek/results/merge_source.h"
#include "orvek/object/dictionary.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/algorithm/range_manager.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/sequence.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace docx {
namespace story {

qv::ECode readPart(const orvek::ObjectSPtr& object, const ooxml::RelationshipPartSPtr& relationships,
                   const NumberingRemapSPtr& numbering, const DocxDocumentContextSPtr& context,
                   xml::XmlDocSPtr& doc, xmlNode*& root, ElementNames* names) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    if (!context)
        return QV_FAIL(qv::null, "a story part is read with its document's context");
    doc = part->path() ? context->takeParsedPart(part->path()->value()) : xml::XmlDocSPtr();
    if (!doc)
        QV_TRY(part->getXmlDoc(doc));
    root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, "the story part has no root element");
    // Hyperlinks become fields through the input's own relationship ids,
    // before those are renumbered.
    ElementNames found;
    QV_TRY(ContentPartMixin::preprocessContent(
        context->options(), relationships ? relationships->relationshipManager() : ooxml::RelationshipManagerSPtr(),
        doc, root, &found, part));
    if (relationships && !relationships->remapIndex().empty())
        QV_TRY(ooxml::RelationshipPartMixin::updateRelationshipIds(relationships->remapIndex(), root));
    if (numbering && !numbering->empty() && found.holdsAny({numberingElems}))
        QV_TRY(NumberingPartMixin::updateNumberingIds(*numbering, root));
    if (names)
        *names = std::move(found);
    return qv::ok;
}

qv::ECode blockSequence(const xml::XmlDocSPtr& doc, xmlNode* parent, const std::vector<xml::ElementId>& excluded,
                        const NodePairs& fieldNodePairs, const orvek::ObjectPartial::ESourceId& source,
                        const SequenceDescriptors& descriptors, orvek::ObjectSPtr& out) {
    orvek::XmlBlob::Builder element;
    element.set_source(source).set_descriptor(descriptors.element);
    if (!descriptors.canonical)
        element.set_properties(orvek::BlobPartial::EProperties(0));
    orvek::SequencePartial::Builder sequence;
    if (descriptors.subsequence)
        sequence.set_subsequenceDescriptor(descriptors.subsequence);
    sequence.set_source(source).set_descriptor(descriptors.sequence).set_rangeManager(
        boost::make_shared<orvek::RangeManager>());
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementSequence(doc, parent, excluded, fieldNodePairs, element,
                                                                      sequence));
    out = sequence.finalize();
    return qv::ok;
}

qv::ECode fieldSet(const xml::XmlDocSPtr& doc, xmlNode* root, const orvek::ObjectPartial::ESourceId& source,
                   const FieldDescriptors& descriptors, NodePairs& fieldNodePairs, orvek::ObjectSPtr& out) {
    FieldBeginToPreviewMap beginToPreview;
    QV_TRY(FieldPartMixin::extractAllFieldPreviews(root, doc, beginToPreview));
    FieldKeyToPreviewMap keyToPreview;
    QV_TRY(FieldPartMixin::makeKeyPreviewMap(beginToPreview, keyToPreview, fieldNodePairs));
    orvek::XmlBlob::Builder preview;
    preview.set_source(source).set_descriptor(FieldPartMixin::desc::preview);
    orvek::DictionaryPartial::Builder previews;
    previews.set_source(source).set_descriptor(descriptors.set);
    QV_TRY(FieldPartMixin::getFieldPreviewSet(keyToPreview, preview, previews));
    out = previews.finalize();
    return qv::ok;
}

qv::ECode restoreFields(const orvek::ObjectSPtr& previews, xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!previews || !orvek::ObjectFactory::isA(previews, orvek::DictionaryPartial::staticInprocId()))
        return qv::ok;
    FieldKeyToPreviewMap keyToPreview;
    QV_TRY(FieldPartMixin::getFieldPreviewMap(orvek::DictionaryPartial::downcast(previews), keyToPreview));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(FieldPartMixin::insertAllFieldPreviews(root, keyToPreview, context));
    return qv::ok;
}

qv::ECode restoreShapetypes(const ShapetypeSPtr& shapetype,
                            const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider, xmlNode* root) {
    if (!shapetype)
        return qv::ok;
    Shapetype packing = *shapetype;
    for (const orvek::EMergeSource& leg : {orvek::EMergeSource::leg1(), orvek::EMergeSource::leg2()}) {
        DocxMetadataSPtr metadata;
        QV_TRY(DocxMetadata::obtain(provider, leg, metadata));
        if (!metadata || !metadata->shapetypes())
            continue;
        Shapetype other;
        other.setShapetypes(metadata->shapetypes());
        packing.addFallbackShapetypes(other);
    }
    QV_TRY(packing.updateShapetypes(root));
    return qv::ok;
}

bool mergesWordByWord(const MergeOptions& options) { return options.wordByWord == MergeOptions::EWordByWord::smart; }

} // namespace story
} // namespace docx
