/*
 * Merges the footnotes or endnotes of the inputs as a set of notes that are matched by content,
 * and numbers the result afresh. First explain strips the ids and remembers the input's own notes
 * in ownNotes_; then onPrepared numbers the merged notes and records in remapIndex_ which new id
 * each own note has; last, pack writes the notes. The steps depend on this order, since pack reads
 * the ids that onPrepared sets. FootnotesPart and EndnotesPart add only their names, path and
 * content type.
 */
#include "docx/part/notes_part.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/story_support.h"
#include "docx/part/w_names.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <unordered_map>

namespace docx {

const orvek::DescriptorTypeSPtr NotesPart::desc::set = boost::make_shared<orvek::DescriptorType>("set");
const orvek::DescriptorTypeSPtr NotesPart::desc::note = boost::make_shared<orvek::DescriptorType>("note");
const char* const NotesPart::xns::w = "w";

namespace {

// Gives null when the blob is no XML blob or has no element. The node still belongs to the blob,
// so an id set through it is set on the merged note itself.
xmlNode* noteElementOf(const orvek::BlobSPtr& blob) {
    const orvek::XmlBlobSPtr xmlBlob = ooxml::viewAs<orvek::XmlBlobPartial>(blob);
    return xmlBlob && xmlBlob->xmlElement() ? xmlBlob->xmlElement()->node() : nullptr;
}

// Removes the note's w:id, in its own namespace; false when the library fails.
bool removeId(xmlNode* note) {
    // A note that has no id counts as done.
    xmlAttr* const id = xml::XmlElement::getAttribute(note, note->ns, xml::AttributeName(NotesPartMixin::xattr::id));
    return !id || xmlRemoveProp(id) == 0;
}

} // namespace

NotesPart::NotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                     const ooxml::RelationshipPartSPtr& relationshipPart, const ooxml::PartPathSPtr& path,
                     const ooxml::ContentTypeSPtr& contentType, const orvek::DescriptorPrefixSPtr& prefix,
                     const char* root, const char* note, const NumberingRemapSPtr& numberingRemap)
    : ooxml::PartBase(document), context_(context), path_(path), contentType_(contentType),
      relationshipPart_(relationshipPart), numberingRemap_(numberingRemap), noteElement_(note) {
    // Both descriptors are made from the part's prefix and path. The callbacks below recognise
    // their objects by comparing with these two.
    set_ = ooxml::partDescriptor(descriptorManager(), prefix, desc::set, path_->value());
    note_ = ooxml::partDescriptor(descriptorManager(), prefix, desc::note, path_->value());
    setRootElement(xml::NamespaceName(xns::w), xml::NamespaceHref::nil, xml::ElementName(root));
}

NotesPart::~NotesPart() = default;

qv::ECode NotesPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(story::readPart(object, relationshipPart_, numberingRemap_, context_, doc, root));

    for (xmlNode* child = root->children; child; child = child->next) {
        // Anything but an element directly under the root fails the part, even a comment or white
        // space.
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        NoteId id;
        // Read before the id is removed, since afterwards the node no longer tells it. A note
        // without an id fails here.
        QV_TRY(getNoteId(child, id));
        // Notes meet across the inputs by content alone.
        if (!removeId(child))
            return QV_FAIL(qv::systemError, nullptr);
        // Holds a plain pointer into the document, so the node has to stay alive until onPrepared
        // has compared it.
        OwnNote own = {child, 0};
        // Taken after the id is removed; otherwise equal notes with different ids would have
        // different checksums, and onPrepared would not find them.
        QV_TRY(xml::XmlNode::getChecksum(child, own.checksum));
        ownNotes_[id] = own;
    }

    orvek::XmlBlob::Builder note;
    note.set_source(source()).set_descriptor(note_);
    orvek::SetPartial::Builder set;
    set.set_source(source()).set_descriptor(set_).set_type(orvek::SetPartial::EType::completeConsolidation());
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementSet(
        doc, root, {xml::ElementId(xml::NamespaceName(xns::w), xml::ElementName(noteElement_))}, note, set));
    out = set.finalize();
    // shared_from_this requires that the handler is already owned by a shared pointer when explain
    // is called.
    QV_TRY(out->subscribe(boost::dynamic_pointer_cast<orvek::IObjectObserver>(shared_from_this())));
    return qv::ok;
}

// A conflict about the set or about a single note is not broken down further but refused; objects
// of other descriptors are left to other handlers.
qv::ECode NotesPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    if (object && (object->descriptor() == set_ || object->descriptor() == note_))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// Numbers the merged notes in the order of the set and matches each with this input's own notes.
// An own note that equals no merged note gets no entry in remapIndex_, and rewriting a reference
// to it through that index then fails with qv::notFound.
qv::ECode NotesPart::onPrepared(const orvek::ObjectSPtr& merged) {
    const orvek::SetSPtr set = ooxml::viewAs<orvek::SetPartial>(merged);
    if (!set)
        return QV_FAIL(qv::null, nullptr);
    // Own notes by their checksum without id: a deep comparison confirms
    // only the candidates.
    std::unordered_multimap<unsigned long long, std::pair<NoteId, xmlNode*>> candidates;
    for (const auto& own : ownNotes_)
        candidates.emplace(own.second.checksum, std::make_pair(own.first, own.second.node));
    if (!context_)
        return QV_FAIL(qv::null, "the notes have no document context to number them by");
    // The first note gets the offset plus one: with an offset of 0 the notes are numbered 1, 2, 3
    // and so on.
    std::int64_t counter = context_->options().notesIdOffset;
    for (const orvek::BlobSPtr& value : set->values()) {
        xmlNode* const note = noteElementOf(value);
        if (!note)
            return QV_FAIL(qv::null, nullptr);
        const NoteId fresh(++counter);
        // The own checksums were taken without ids, so any id has to go before the merged note is
        // compared; the fresh one is set only after that.
        if (!removeId(note))
            return QV_FAIL(qv::systemError, nullptr);
        unsigned long long checksum = 0;
        QV_TRY(xml::XmlNode::getChecksum(note, checksum));
        const auto range = candidates.equal_range(checksum);
        // In ascending old id: a later equal note overwrites an earlier entry.
        std::map<NoteId, xmlNode*> equal;
        for (auto candidate = range.first; candidate != range.second; ++candidate)
            equal.insert(candidate->second);
        // All own notes of the same content get an entry: if 3 and 7 are equal, both map to the
        // same fresh id, and references to either can be rewritten.
        for (const auto& own : equal)
            if (xml::Compare::compare(note, own.second, xml::Compare::byContent) == 0)
                remapIndex_[own.first] = fresh;
        QV_TRY(setNoteId(fresh, note));
    }
    return qv::ok;
}

qv::ECode NotesPart::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    if (!merged || merged->descriptor() != set_)
        return qv::notInterested;
    QV_TRY(pack(merged, out));
    return qv::ok;
}

qv::ECode NotesPart::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::SetSPtr set = ooxml::viewAs<orvek::SetPartial>(merged);
    if (!set)
        return QV_FAIL(qv::null, nullptr);
    // A copy of the list, so the notes added or left out below do not change the merged set.
    std::vector<orvek::BlobSPtr> notes = set->values();
    // The index by id is needed only for repeated references. The ids in it are the ones
    // onPrepared has set, so duplicated_ has to name its originals by merged ids.
    if (!duplicated_.empty()) {
        std::map<NoteId, orvek::XmlBlobSPtr> byId;
        for (const orvek::BlobSPtr& value : notes) {
            NoteId id;
            QV_TRY(getNoteId(noteElementOf(value), id));
            byId[id] = orvek::XmlBlobPartial::downcast(value);
        }
        // A note whose reference the main document repeated, copied under
        // the repeated reference's new id.
        for (const auto& copy : duplicated_) {
            // The key is the new id and the value the id it repeats: an entry 6 to 2 copies note 2
            // and writes the copy as note 6.
            const auto original = byId.find(copy.second);
            if (original == byId.end())
                return QV_FAIL(qv::null, "a repeated note's original is not among the merged notes");
            xmlNode* node = nullptr;
            // Cloned because the new id must not reach the original, which is written under its
            // own id as well.
            QV_TRY(xml::XmlNode::cloneNodeUnlinked(original->second->xmlElement()->node(),
                                                   original->second->xmlElement()->doc(), node));
            // Takes ownership right after the cloning, so the node is released even when a later
            // step returns an error.
            const xml::XmlElementSPtr element =
                xml::XmlElementFactory::create(node, original->second->xmlElement()->doc(), xml::XmlObject::owned);
            QV_TRY(setNoteId(copy.first, node));
            orvek::XmlBlob::Builder builder;
            builder.set_xmlElement(element);
            orvek::XmlBlobSPtr blob;
            QV_TRY(builder.finalize(blob));
            notes.push_back(blob);
        }
    }
    // The merged set holds every version of a note, the base's too; only
    // the notes the result refers to are written.
    std::vector<orvek::BlobSPtr> written;
    written.reserve(notes.size());
    for (const orvek::BlobSPtr& value : notes) {
        xmlNode* const note = noteElementOf(value);
        if (!note)
            return QV_FAIL(qv::null, nullptr);
        NoteType type;
        QV_TRY(getNoteType(note, type));
        NoteId id;
        QV_TRY(getNoteId(note, id));
        // Notes of a special type, such as separators, are written without being referred to, and
        // their ids are collected in notNormalIds_. An ordinary note is dropped only when
        // referenced_ is set and lacks its id; when it is not set, all notes are written.
        if (type.value() != ntype::normal)
            notNormalIds_.insert(id);
        else if (referenced_ && !referenced_->count(id))
            continue;
        written.push_back(value);
    }
    notes.swap(written);

    // Held until the function returns, so creating the root, filling it and packing it all happen
    // under the one lock.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root, "the notes part has no output root"));
    // Filled by reformElementSet and read by setMarkupCompatibilityAttrs, so that step cannot move
    // ahead of it. The content is postprocessed once the tree is filled, and packAsPart comes last
    // because it takes the finished document.
    std::set<xml::XmlDocSPtr> docs;
    QV_TRY(orvek::XmlElementTransformer::reformElementSet(notes, root, docs,
                                                          orvek::XmlElementTransformer::ConfirmAllPredicate()));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(ooxml::MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(docs, doc));
    QV_TRY(ContentPartMixin::postprocessContent(relationshipPart_, root, context_));
    ooxml::PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

const ooxml::ContentTypeSPtr FootnotesPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml");
const ooxml::PartPathSPtr FootnotesPart::thePath = ooxml::PartPathFactory::create("/word/footnotes.xml");
const orvek::DescriptorPrefixSPtr FootnotesPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word footnotes");
// The note inside this part; footnoteReference is the element in the text that points to it by id,
// and footnotes is the root of the part.
const char* const FootnotesPart::xelem::footnote = "footnote";
const char* const FootnotesPart::xelem::footnoteReference = "footnoteReference";
const char* const FootnotesPart::xelem::footnotes = "footnotes";

// The context must be set by the time of onPrepared, which refuses to number notes without one.
FootnotesPart::FootnotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                             const ooxml::RelationshipPartSPtr& relationshipPart,
                             const NumberingRemapSPtr& numberingRemap)
    : NotesPart(document, context, relationshipPart, thePath, theContentType, desc::prefix, xelem::footnotes,
                xelem::footnote, numberingRemap) {}

const ooxml::ContentTypeSPtr EndnotesPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml");
const ooxml::PartPathSPtr EndnotesPart::thePath = ooxml::PartPathFactory::create("/word/endnotes.xml");
const orvek::DescriptorPrefixSPtr EndnotesPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word endnotes");
const char* const EndnotesPart::xelem::endnote = "endnote";
const char* const EndnotesPart::xelem::endnoteReference = "endnoteReference";
const char* const EndnotesPart::xelem::endnotes = "endnotes";

// Endnotes are numbered by their own handler with its own counter, so an endnote and a footnote
// may have the same id; each kind of reference needs the remap index of its own part.
EndnotesPart::EndnotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                           const ooxml::RelationshipPartSPtr& relationshipPart,
                           const NumberingRemapSPtr& numberingRemap)
    : NotesPart(document, context, relationshipPart, thePath, theContentType, desc::prefix, xelem::endnotes,
                xelem::endnote, numberingRemap) {}

} // namespace docx
