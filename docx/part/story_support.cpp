/*
 * Turns parts that hold paragraphs into objects for the merge, and puts field results and
 * shapetype templates back into merged content. readPart comes first: it parses, preprocesses and
 * renumbers, and fills PartFinds, whose note references go to renumberNotes and whose field runs
 * can go to fieldSet. fieldSet must run before blockSequence, which takes the node pairs it
 * yields. The lists passed between these steps hold plain node pointers, so the document must stay
 * alive, and its listed nodes in place, until they are used.
 */
#include "docx/part/story_support.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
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

namespace {

// The elements the renumberings of a story part rewrite, found in one walk.
// Each renumbering then runs over its own elements, one after the other as
// when each walked the part, so warnings and failures come in that order.
// A renumbering with a null namespace is left out. The walk also finds the
// note references and field-character runs the part's handler asks for.
class Renumbering {
public:
    // Both remaps are kept by reference and must outlive this object.
    Renumbering(const ooxml::RelationshipPartMixin::IdRemap& relationships,
                const NumberingPartMixin::RemapIndex& numbering)
        : relationshipRemap_(relationships), numberingRemap_(numbering) {}

    void renumberRelationships(xmlNs* r) { references_ = r; }
    void renumberNumbering(xmlNs* w) { numbering_ = w; }
    // Only finds them: the caller renumbers notes.
    void findNotes(NoteReferences& notes) {
        // Keeps the address of the caller's entry, which must not move before run() has finished.
        // An entry without a namespace is left out.
        if (notes.w)
            notes_.push_back(&notes);
    }
    void findFieldRuns(xmlNs* w, std::vector<xmlNode*>& runs) {
        fields_ = w;
        fieldRuns_ = &runs;
    }

    qv::ECode run(xmlNode* root) {
        if (!references_ && !numbering_ && notes_.empty() && !fieldRuns_)
            return qv::ok;
        // The whole tree is searched before any id is changed, so the tests see the ids as they
        // were read. Relationship ids are rewritten before list ids; the first failure ends the
        // run and leaves the earlier changes in the tree.
        find(root);
        for (xmlNode* node : holders_)
            QV_TRY(ooxml::RelationshipPartMixin::updateRelationshipIdsOf(relationshipRemap_, node, references_));
        for (xmlNode* node : numIds_)
            QV_TRY(NumberingPartMixin::updateNumberingId(numberingRemap_, node, numbering_));
        return qv::ok;
    }

private:
    void find(xmlNode* root) {
        for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
            // The tests below are independent of each other, so one element can land in several
            // lists.
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (references_ && ooxml::RelationshipPartMixin::mayHoldReferences(node, references_))
                holders_.push_back(node);
            if (numbering_ && NumberingPartMixin::isNumberingReference(node))
                numIds_.push_back(node);
            for (NoteReferences* notes : notes_)
                if (NotesPartMixin::isReference(node, notes->w, notes->name))
                    notes->found.push_back(node);
            // The namespace may be null although a list was given; the walk then adds nothing to
            // that list.
            if (fields_ && FieldPartMixin::holdsFieldChar(fields_, node))
                fieldRuns_->push_back(node);
        }
    }

    const ooxml::RelationshipPartMixin::IdRemap& relationshipRemap_;
    const NumberingPartMixin::RemapIndex& numberingRemap_;
    xmlNs* references_ = nullptr;
    xmlNs* numbering_ = nullptr;
    std::vector<NoteReferences*> notes_;
    xmlNs* fields_ = nullptr;
    std::vector<xmlNode*>* fieldRuns_ = nullptr;
    std::vector<xmlNode*> holders_;
    std::vector<xmlNode*> numIds_;
};

} // namespace

qv::ECode readPart(const orvek::ObjectSPtr& object, const ooxml::RelationshipPartSPtr& relationships,
                   const NumberingRemapSPtr& numbering, const DocxDocumentContextSPtr& context,
                   xml::XmlDocSPtr& doc, xmlNode*& root, PartFinds* finds) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    if (!context)
        return QV_FAIL(qv::null, "a story part is read with its document's context");
    // Without a path there is nothing to look up, and the context may hold no parse for the part;
    // in both cases doc is null and the part is parsed below.
    doc = part->path() ? context->takeParsedPart(part->path()->value()) : xml::XmlDocSPtr();
    if (!doc)
        QV_TRY(part->getXmlDoc(doc));
    // The root belongs to doc, so the caller must hold on to doc for as long as it uses root.
    root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, "the story part has no root element");
    // Hyperlinks become fields through the input's own relationship ids,
    // before those are renumbered.
    ElementNames found;
    QV_TRY(ContentPartMixin::preprocessContent(
        context->options(), relationships ? relationships->relationshipManager() : ooxml::RelationshipManagerSPtr(),
        doc, root, &found, part));
    // These stand in for a missing remap and are static because Renumbering keeps only references.
    static const ooxml::RelationshipPartMixin::IdRemap noRelationships;
    static const NumberingPartMixin::RemapIndex noNumbering;
    Renumbering renumbering(relationships ? relationships->remapIndex() : noRelationships,
                            numbering ? *numbering : noNumbering);
    // Relationship ids can sit on elements of many names, so this renumbering depends only on the
    // remap having entries, not on the element names found.
    if (relationships && !relationships->remapIndex().empty())
        renumbering.renumberRelationships(ooxml::RelationshipPartMixin::referenceNamespace(root));
    // The names gathered during preprocessing spare the search when the part has no numbering
    // elements.
    if (numbering && !numbering->empty() && found.holdsAny({numberingElems}))
        renumbering.renumberNumbering(NumberingPartMixin::referenceNamespace(root));
    if (finds) {
        // The loop takes the entries by reference because the walk fills them in the caller's
        // vector; that vector must not grow until run() returns.
        for (NoteReferences& references : finds->notes) {
            if (references.remap && !references.remap->empty() && found.holdsAny({references.name})) {
                references.w = NotesPartMixin::referenceNamespace(root);
                renumbering.findNotes(references);
            }
        }
        // Asked for whenever finds is given, so the walk takes place even when no id needs
        // renumbering.
        renumbering.findFieldRuns(FieldPartMixin::fieldNamespace(root), finds->fieldRuns);
    }
    QV_TRY(renumbering.run(root));
    return qv::ok;
}

qv::ECode renumberNotes(const std::vector<NoteReferences>& notes) {
    // The remap can be null for an entry that readPart passed over, but such an entry gained no
    // nodes, so the inner loop never dereferences it.
    for (const NoteReferences& references : notes)
        for (xmlNode* node : references.found)
            QV_TRY(NotesPartMixin::updateNoteId(*references.remap, node, references.w));
    return qv::ok;
}

qv::ECode blockSequence(const xml::XmlDocSPtr& doc, xmlNode* parent, const std::vector<xml::ElementId>& excluded,
                        const NodePairs& fieldNodePairs, const orvek::ObjectPartial::ESourceId& source,
                        const SequenceDescriptors& descriptors, orvek::ObjectSPtr& out) {
    orvek::XmlBlob::Builder element;
    element.set_source(source).set_descriptor(descriptors.element);
    // Sets the blob's properties to none, in place of whatever the builder starts with.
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
                   const FieldDescriptors& descriptors, NodePairs& fieldNodePairs, orvek::ObjectSPtr& out,
                   const std::vector<xmlNode*>* fieldRuns) {
    FieldBeginToPreviewMap beginToPreview;
    // The previews are first gathered by the node that begins their field, then regrouped by field
    // key. The second step also supplies the node pairs that keep a field's blocks together.
    QV_TRY(FieldPartMixin::extractAllFieldPreviews(root, doc, beginToPreview, fieldRuns));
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
    // No previews, or an object of another type, means there is nothing to restore and is no
    // failure. The type test must come before the downcast.
    if (!previews || !orvek::ObjectFactory::isA(previews, orvek::DictionaryPartial::staticInprocId()))
        return qv::ok;
    FieldKeyToPreviewMap keyToPreview;
    QV_TRY(FieldPartMixin::getFieldPreviewMap(orvek::DictionaryPartial::downcast(previews), keyToPreview));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(FieldPartMixin::insertAllFieldPreviews(root, keyToPreview, context));
    return qv::ok;
}

qv::ECode restoreShapetypes(const ShapetypeSPtr& shapetype,
                            const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider, xmlNode* root,
                            const std::function<void(xmlNode*)>& visit) {
    if (!shapetype) {
        // Visiting is still owed to the caller when there are no templates to place. The next node
        // is reached from the current one after the call, so visit must not free or unlink the
        // node it is given.
        if (visit)
            for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
                visit(node);
        return qv::ok;
    }
    // The legs' templates are added to this local copy, because the holder passed in is shared.
    Shapetype packing = *shapetype;
    for (const orvek::EMergeSource& leg : {orvek::EMergeSource::leg1(), orvek::EMergeSource::leg2()}) {
        DocxMetadataSPtr metadata;
        QV_TRY(DocxMetadata::obtain(provider, leg, metadata));
        // A leg without metadata or templates is skipped, while a failure to obtain the metadata
        // ends the function.
        if (!metadata || !metadata->shapetypes())
            continue;
        Shapetype other;
        other.setShapetypes(metadata->shapetypes());
        packing.addFallbackShapetypes(other);
    }
    // The visitor goes along here, so the tree needs no second walk.
    QV_TRY(packing.updateShapetypes(root, visit));
    return qv::ok;
}

// Any setting other than smart gives false.
bool mergesWordByWord(const MergeOptions& options) { return options.wordByWord == MergeOptions::EWordByWord::smart; }

} // namespace story
} // namespace docx
