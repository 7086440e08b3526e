/*
 * Takes one input's main document apart into mergeable objects and writes the merged objects back
 * as one part. explain makes a group of background, body and fields; onExplainObject then splits a
 * differing body into content and section properties, and those again into smaller pieces. Packing
 * runs from the inside out through onPackObject: section properties, then the body under the
 * output root, then the whole part. Both directions rely on the same group positions, on the style
 * observer made while the body is explained, and on packedDocs_, which gathers the source
 * documents for the markup-compatibility attributes.
 */
#include "docx/story/document_part.h"

#include "core/error/qverror.h"
#include "core/notifier/shared_notifier.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/content_sequence_part-mixin.h"
#include "docx/part/element_names.h"
#include "docx/part/notes_part.h"
#include "docx/part/story_support.h"
#include "docx/story/paragraph_text_passage.h"
#include "docx/story/story_words.h"
#include "docx/part/w_names.h"
#include "docx/text/docx_style_observer.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/sequence.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/xml_blob.h"
#include "orvek/text/text_passage.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <cstring>

namespace docx {

// The index of a name here is its rank when packed section properties are sorted: headerReference
// is 0, pgSz 5, cols 11 and sectPrChange 21. Moving an entry changes the order of the written XML,
// and the schema fixes that order.
const char* const sectionProperties[22] = {
    "headerReference", "footerReference", "footnotePr", "endnotePr", "type",      "pgSz",
    "pgMar",           "paperSrc",        "pgBorders",  "lnNumType", "pgNumType", "cols",
    "formProt",        "vAlign",          "noEndnote",  "titlePg",   "textDirection", "bidi",
    "rtlGutter",       "docGrid",         "printerSettings", "sectPrChange"};

const ooxml::ContentTypeSPtr DocumentPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
const ooxml::PartPathSPtr DocumentPart::thePath = ooxml::PartPathFactory::create("/word/document.xml");
const ooxml::PartPathSPtr DocumentPart::theRelationshipPath =
    ooxml::PartPathFactory::create("/word/_rels/document.xml.rels");

namespace {

orvek::DescriptorTypeSPtr type(const char* text) { return boost::make_shared<orvek::DescriptorType>(text); }

} // namespace

// These texts become part of the descriptors that pair up objects of different inputs, so two
// kinds of object must not share a text.
const orvek::DescriptorPrefixSPtr DocumentPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word document");
const orvek::DescriptorTypeSPtr DocumentPart::desc::group = type("group");
const orvek::DescriptorTypeSPtr DocumentPart::desc::background = type("background");
const orvek::DescriptorTypeSPtr DocumentPart::desc::body = type("body");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodyGroup = type("body group");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodySequence = type("body sequence");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodySequenceElement = type("body sequence element");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodySubsequence = type("body subsequence");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodySubsequencePassage = type("body subsequence passage");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodyTextPassage = type("body text passage");
const orvek::DescriptorTypeSPtr DocumentPart::desc::fieldSet = type("field set");
const orvek::DescriptorTypeSPtr DocumentPart::desc::fieldItem = type("field item");
const orvek::DescriptorTypeSPtr DocumentPart::desc::fieldPreview = type("field preview");
const orvek::DescriptorTypeSPtr DocumentPart::desc::bodySectPr = type("body section properties");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrGroup = type("sectPr group");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrDictionary = type("sectPr dictionary");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrElement = type("sectPr element");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrHeaderReferenceDictionary =
    type("sectPr headerReference dictionary");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrHeaderReferenceElement =
    type("sectPr headerReference element");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrFooterReferenceDictionary =
    type("sectPr footerReference dictionary");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrFooterReferenceElement =
    type("sectPr footerReference element");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrPgProperty = type("sectPr page property");
const orvek::DescriptorTypeSPtr DocumentPart::desc::sectPrPgProperties = type("sectPr page properties");

const char* const DocumentPart::xns::w = "w";
const char* const DocumentPart::xelem::background = "background";
const char* const DocumentPart::xelem::body = "body";
const char* const DocumentPart::xelem::document = "document";
const char* const DocumentPart::xelem::sectPr = "sectPr";
const char* const DocumentPart::xelem::headerReference = "headerReference";
const char* const DocumentPart::xelem::footerReference = "footerReference";
const char* const DocumentPart::xelem::pgSz = "pgSz";
const char* const DocumentPart::xelem::pgMar = "pgMar";
const char* const DocumentPart::xelem::pgBorders = "pgBorders";
const char* const DocumentPart::xelem::pgNumType = "pgNumType";
const char* const DocumentPart::xattr::type = "type";

namespace {

// An empty property set, given to the body blob in explain in place of the builder's default.
const orvek::BlobPartial::EProperties notCanonical(0);

// Gives null for a missing blob, a missing element or a missing node, so callers need one check.
// Despite the name it serves section property and page property blobs as well as the body.
xmlNode* bodyElementOf(const orvek::XmlBlobSPtr& blob) {
    return blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
}

// The kinds of references to the notes of the parts there are, footnotes first.
std::vector<NotesPartMixin::Found> noteReferenceKinds(const FootnotesPartSPtr& footnotes,
                                                      const EndnotesPartSPtr& endnotes) {
    // A kind is listed when its notes part exists. For an absent part nothing is searched, and
    // referencesNamed later answers with an empty list.
    std::vector<NotesPartMixin::Found> found;
    if (footnotes)
        found.push_back({FootnotesPart::xelem::footnoteReference, {}});
    if (endnotes)
        found.push_back({EndnotesPart::xelem::endnoteReference, {}});
    return found;
}

// Those references, found in one walk.
std::vector<NotesPartMixin::Found> findNoteReferences(const FootnotesPartSPtr& footnotes,
                                                      const EndnotesPartSPtr& endnotes, xmlNode* start) {
    std::vector<NotesPartMixin::Found> found = noteReferenceKinds(footnotes, endnotes);
    // With neither notes part there is nothing to look for, and the walk over the whole tree is
    // saved.
    if (!found.empty())
        NotesPartMixin::findByName(start, found);
    return found;
}

// The references of that name among those found.
const std::vector<xmlNode*>& referencesNamed(const std::vector<NotesPartMixin::Found>& found, const char* name) {
    // Names are compared by content, so the lookup does not depend on both sides using the same
    // pointer.
    for (const NotesPartMixin::Found& kind : found)
        if (std::strcmp(kind.name, name) == 0)
            return kind.elements;
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::vector<xmlNode*> none;
    return none;
}

// Tells the notes part which of its notes the packed part refers to.
qv::ECode referNotes(const NotesPartSPtr& notes, const std::vector<xmlNode*>& references) {
    if (!notes)
        return qv::ok;
    // The set folds repeated references into one id. An empty set is handed over too, which tells
    // the notes part that nothing refers to its notes.
    std::set<NoteId> ids;
    QV_TRY(NotesPartMixin::collectNoteIds(references, ids));
    notes->setReferenced(std::move(ids));
    return qv::ok;
}

// The member of a merged group at that position, or null.
orvek::ObjectSPtr member(const orvek::GroupSPtr& group, std::size_t index) {
    // A position past the end and an empty slot both give null, so callers treat a short group
    // like one with empty members.
    return index < group->values().size() ? group->values()[index] : orvek::ObjectSPtr();
}

// The element of an XML blob member and its document; null for an empty member.
qv::ECode blobMember(const orvek::GroupSPtr& group, std::size_t index, xml::XmlElementSPtr& out) {
    out.reset();
    const orvek::ObjectSPtr object = member(group, index);
    // An empty member is a valid result, such as a document with no background; a member that is
    // present but holds no XML element is a failure.
    if (!object)
        return qv::ok;
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    if (!bodyElementOf(blob))
        return QV_FAIL(qv::null, nullptr);
    out = blob->xmlElement();
    return qv::ok;
}

// The position of a page property among the four; -1 for another element.
int pageProperty(const xmlNode* node) {
    // The order of these names sets the slot of each property in the page unit: pgSz 0, pgMar 1,
    // pgBorders 2, pgNumType 3. The loop bound here and the slot count in explainBodySectPr must
    // grow together with the list.
    const char* const names[] = {DocumentPart::xelem::pgSz, DocumentPart::xelem::pgMar,
                                 DocumentPart::xelem::pgBorders, DocumentPart::xelem::pgNumType};
    for (int i = 0; i < 4; ++i)
        if (wnames::isNamed(node, names[i]))
            return i;
    return -1;
}

const xml::Sort::IndexMap& sectionOrder() {
    // Built on first use and shared from then on. The 22 listed names get ranks 0 to 21, and the
    // entry for other elements gets 22.
    static const xml::Sort::IndexMap order = [] {
        xml::Sort::IndexMap names;
        unsigned long position = 0;
        for (const char* name : sectionProperties)
            names.emplace(name, position++);
        // Children of later schema revisions follow the listed ones.
        names.emplace(xml::Sort::anyElementName, position);
        return names;
    }();
    return order;
}

} // namespace

DocumentPart::DocumentPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                           const orvek::TimeMergeAgencySPtr& timeAgency,
                           const ooxml::RelationshipPartSPtr& relationshipPart,
                           const EndnotesPartSPtr& endnotesPart, const FootnotesPartSPtr& footnotesPart,
                           const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap,
                           const ShapetypeSPtr& shapetype)
    : ooxml::PartBase(document), context_(context), metadata_(metadata), timeAgency_(timeAgency),
      relationshipPart_(relationshipPart), endnotesPart_(endnotesPart), footnotesPart_(footnotesPart),
      numberingRemap_(numberingRemap), shapetype_(shapetype) {
    // The root is set by prefix and name with a nil href; packRoot later provides the output root
    // that pack fills.
    setRootElement(xml::NamespaceName(xns::w), xml::NamespaceHref::nil, xml::ElementName(xelem::document));
    // The descriptors are made once and then compared with == in the observer methods. An object
    // from another input matches them too, which is why onExplainObject has to test the source
    // separately.
    group_ = descriptor(desc::group);
    background_ = descriptor(desc::background);
    body_ = descriptor(desc::body);
    bodyGroup_ = descriptor(desc::bodyGroup);
    bodySequence_ = descriptor(desc::bodySequence);
    bodySequenceElement_ = descriptor(desc::bodySequenceElement);
    bodySubsequence_ = descriptor(desc::bodySubsequence);
    bodySubsequencePassage_ = descriptor(desc::bodySubsequencePassage);
    bodyTextPassage_ = descriptor(desc::bodyTextPassage);
    fieldSet_ = descriptor(desc::fieldSet);
    fieldItem_ = descriptor(desc::fieldItem);
    fieldPreview_ = descriptor(desc::fieldPreview);
    bodySectPr_ = descriptor(desc::bodySectPr);
    sectPrGroup_ = descriptor(desc::sectPrGroup);
    sectPrDictionary_ = descriptor(desc::sectPrDictionary);
    sectPrElement_ = descriptor(desc::sectPrElement);
    sectPrHeaderReferenceDictionary_ = descriptor(desc::sectPrHeaderReferenceDictionary);
    sectPrHeaderReferenceElement_ = descriptor(desc::sectPrHeaderReferenceElement);
    sectPrFooterReferenceDictionary_ = descriptor(desc::sectPrFooterReferenceDictionary);
    sectPrFooterReferenceElement_ = descriptor(desc::sectPrFooterReferenceElement);
    sectPrPgProperty_ = descriptor(desc::sectPrPgProperty);
    sectPrPgProperties_ = descriptor(desc::sectPrPgProperties);
}

DocumentPart::~DocumentPart() = default;

orvek::DescriptorSPtr DocumentPart::descriptor(const orvek::DescriptorTypeSPtr& type) const {
    // The key uses the fixed thePath, not the path the part was read from, so main documents
    // stored under different names still get matching descriptors.
    return ooxml::partDescriptor(descriptorManager(), desc::prefix, type, thePath->value());
}

bool DocumentPart::isOwn(const orvek::ObjectSPtr& object) const {
    // An object with no source, such as a packed body, counts as not own. The object must not be
    // null; onExplainObject checks that before calling.
    return object->exist_source() && object->source() == source();
}

qv::ECode DocumentPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    story::PartFinds finds;
    // The lists point at the notes parts' own renumbering indexes, which renumberNotes reads
    // further down, so those indexes must be complete before this part is explained.
    if (endnotesPart_)
        finds.notes.push_back({EndnotesPart::xelem::endnoteReference, &endnotesPart_->remapIndex(), nullptr, {}});
    if (footnotesPart_)
        finds.notes.push_back({FootnotesPart::xelem::footnoteReference, &footnotesPart_->remapIndex(), nullptr, {}});
    // One reading of the part yields the document and its root and also fills finds with the note
    // references and field runs, so later steps need not search the tree again.
    QV_TRY(story::readPart(object, relationshipPart_, numberingRemap_, context_, doc, root, &finds));
    // Any other root (a header's, say) is no main document, whichever input holds it.
    if (!wnames::isNamed(root, xelem::document) || !root->ns || !xmlStrEqual(root->ns->prefix, wnames::bad(xns::w))) {
        // Builds the name for the error details: prefix "w" and name "hdr" give "w:hdr", and a
        // root without a prefix gives just its name.
        std::string name = reinterpret_cast<const char*>(root->name);
        if (root->ns && root->ns->prefix)
            name = reinterpret_cast<const char*>(root->ns->prefix) + (":" + name);
        return QV_FAIL(qv::unrecognized,
                       qv::withDetails("the main document part holds no w:document", {{"root", name}}).c_str());
    }
    // References follow the merged notes' new ids.
    QV_TRY(story::renumberNotes(finds.notes));


    orvek::ObjectSPtr fields;
    // Runs before the body is split, because blockSequence in explainBody works with the same
    // fieldNodePairs_. The runs found while reading are passed along.
    QV_TRY(story::fieldSet(doc, root, source(), {fieldSet_}, fieldNodePairs_, fields, &finds.fieldRuns));

    xmlNode* background = nullptr;
    xmlNode* body = nullptr;
    // The root may hold a background and a body; any other child ends the explain with an error
    // instead of being dropped from the merged document.
    for (xmlNode* child = root->children; child; child = child->next) {
        if (wnames::isNamed(child, xelem::background))
            background = child;
        else if (wnames::isNamed(child, xelem::body))
            body = child;
        else
            return QV_FAIL(qv::unexpected, nullptr);
    }

    orvek::GroupPartial::Builder group;
    group.set_source(source()).set_descriptor(group_);
    std::vector<orvek::ObjectSPtr>& members = *group.mutable_values();
    // Positions are fixed: 0 background, 1 body, 2 fields. A missing element leaves its slot null
    // so that the others keep their place, and pack reads the members by these numbers.
    members.resize(3);
    members[2] = fields;
    if (background) {
        // The element is borrowed: it stays in the tree of doc, which is handed over with it, and
        // is not copied here.
        orvek::XmlBlob::Builder blob;
        blob.set_source(source()).set_descriptor(background_).set_xmlElement(
            xml::XmlElementFactory::create(background, doc, xml::XmlObject::borrowed));
        QV_TRY(blob.finalize(members[0]));
    }
    if (body) {
        // Never settled whole: a differing body is always explained.
        orvek::XmlBlob::Builder blob;
        blob.set_source(source()).set_descriptor(body_).set_properties(notCanonical).set_xmlElement(
            xml::XmlElementFactory::create(body, doc, xml::XmlObject::borrowed));
        QV_TRY(blob.finalize(members[1]));
    }
    out = group.finalize();
    // Subscribing this handler to the group brings the later explain and pack calls to the methods
    // below. It needs the handler to be held by a shared pointer already.
    QV_TRY(out->subscribe(boost::dynamic_pointer_cast<orvek::IObjectObserver>(shared_from_this())));
    return qv::ok;
}

qv::ECode DocumentPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object)
        return qv::notInterested;
    const orvek::DescriptorSPtr& d = object->descriptor();
    // These three kinds can be split further: the body into content and section properties, the
    // section properties into their children, and a range of blocks into a text passage.
    if (d == body_ || d == bodySectPr_ || d == bodySubsequence_) {
        // Another input's object reaches the base's handler so that it can
        // pack the result: nothing to explain here.
        if (!isOwn(object))
            return qv::ok;
        if (d == body_)
            QV_TRY(explainBody(object, out));
        else if (d == bodySectPr_)
            QV_TRY(explainBodySectPr(object, out));
        else
            QV_TRY(story::rangeToPassage(styleObserver_, object, bodySubsequencePassage_, context_, out));
        return qv::ok;
    }
    // These are this part's objects, but it has no finer form for them, so the answer is unable.
    // notInterested would instead say that the object is not this handler's concern.
    const orvek::DescriptorSPtr own[] = {bodySequence_, bodySubsequencePassage_, bodyTextPassage_, fieldSet_,
                                         fieldItem_, background_, sectPrGroup_, sectPrDictionary_,
                                         sectPrElement_, sectPrHeaderReferenceDictionary_,
                                         sectPrHeaderReferenceElement_, sectPrFooterReferenceDictionary_,
                                         sectPrFooterReferenceElement_, sectPrPgProperty_, sectPrPgProperties_};
    for (const orvek::DescriptorSPtr& mine : own)
        if (d == mine)
            return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode DocumentPart::explainBody(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* const body = bodyElementOf(blob);
    if (!body)
        return QV_FAIL(qv::null, nullptr);
    // A body without children is reported as a failure. Past this check body->last is never null,
    // which the test for closing section properties relies on.
    if (!body->children)
        return QV_FAIL(qv::null, nullptr);
    // The styles of this input's text passages are explained, and packed in
    // the base's part, by the part's own observer.
    styleObserver_ = boost::make_shared<DocxStyleObserver>(shared_from_this(), context_);
    // Without a notifier the observer is still created, for its descriptors, but is not
    // subscribed. The subscription is limited to the keys the observer asks for.
    if (const boost::shared_ptr<orvek::Document::ObserverNotifier> observers = notifier())
        QV_TRY(observers->subscribeFor(styleObserver_, styleObserver_->interestKeys()));

    const xml::XmlDocSPtr doc = blob->xmlElement()->doc();
    // The option picks the shape of the content: all makes one text passage of the whole body,
    // smart makes a block sequence whose ranges may become passages, and any other value makes a
    // plain block sequence.
    const MergeOptions::EWordByWord mode = context_->options().wordByWord;
    orvek::ObjectSPtr content;
    if (mode == MergeOptions::EWordByWord::all) {
        // Every block but the section properties, as one passage.
        std::vector<xml::XmlElementSPtr> blocks;
        // Comments are left out of the passage, while stray text or another node type fails.
        // Section properties are skipped wherever they stand among the body's children, since they
        // must not be merged as text.
        for (xmlNode* child = body->children; child; child = child->next) {
            if (child->type == XML_COMMENT_NODE)
                continue;
            if (child->type != XML_ELEMENT_NODE)
                return QV_FAIL(qv::unexpected, nullptr);
            if (!wnames::isNamed(child, xelem::sectPr))
                blocks.push_back(xml::XmlElementFactory::create(child, doc, xml::XmlObject::borrowed));
        }
        orvek::TextPassageSPtr passage;
        QV_TRY_MSG(ParagraphTextPartMixin::getTextPassage(
            context_->defaultLocales(), blocks, styleObserver_->hyperlinkDocxStyleDescriptor(),
            styleObserver_->pPrDocxStyleDescriptor(), styleObserver_->rPrDocxStyleDescriptor(), source(),
            bodyTextPassage_, passage),
                   "the body cannot be merged as one text passage");
        content = passage;
    } else {
        // Section properties are kept out of the sequence because they form a group member of
        // their own; otherwise they would be merged and written twice.
        const std::vector<xml::ElementId> excluded = {xml::ElementId(xml::NamespaceName(xns::w),
                                                                     xml::ElementName(xelem::sectPr))};
        // With a null third descriptor no range is marked as bodySubsequence_, so rangeToPassage
        // is not reached in the mode without word-by-word merging.
        const story::SequenceDescriptors descriptors = {
            bodySequence_, bodySequenceElement_,
            mode == MergeOptions::EWordByWord::smart ? bodySubsequence_ : orvek::DescriptorSPtr(), true};
        QV_TRY(story::blockSequence(doc, body, excluded, fieldNodePairs_, source(), descriptors, content));
    }

    orvek::GroupPartial::Builder group;
    group.set_source(source()).set_descriptor(bodyGroup_);
    // The content is member 0 and the section properties member 1, the positions packBody reads.
    group.mutable_values()->push_back(content);
    orvek::ObjectSPtr sectPr;
    // Section properties that apply to the last section stand as the last child of w:body, so
    // testing that one child is enough. Those of earlier sections sit inside paragraphs and are
    // merged with them.
    if (wnames::isNamed(body->last, xelem::sectPr)) {
        orvek::XmlBlob::Builder builder;
        builder.set_source(source()).set_descriptor(bodySectPr_).set_xmlElement(
            xml::XmlElementFactory::create(body->last, doc, xml::XmlObject::borrowed));
        QV_TRY(builder.finalize(sectPr));
    }
    // Pushed even when null, so the group has two members in every input and the positions match.
    group.mutable_values()->push_back(sectPr);
    out = group.finalize();
    return qv::ok;
}

qv::ECode DocumentPart::explainBodySectPr(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* const sectPr = bodyElementOf(blob);
    if (!sectPr)
        return QV_FAIL(qv::null, nullptr);
    const xml::XmlDocSPtr doc = blob->xmlElement()->doc();
    const xml::NamespaceName w(xns::w);
    const xml::ElementId headerReference(w, xml::ElementName(xelem::headerReference));
    const xml::ElementId footerReference(w, xml::ElementName(xelem::footerReference));
    // The six names have members of their own below, so they are left out of the general
    // dictionary. An element handled below but missing here would be written twice.
    const std::vector<xml::ElementId> excluded = {headerReference,
                                                  footerReference,
                                                  xml::ElementId(w, xml::ElementName(xelem::pgSz)),
                                                  xml::ElementId(w, xml::ElementName(xelem::pgMar)),
                                                  xml::ElementId(w, xml::ElementName(xelem::pgBorders)),
                                                  xml::ElementId(w, xml::ElementName(xelem::pgNumType))};

    orvek::GroupPartial::Builder group;
    group.set_source(source()).set_descriptor(sectPrGroup_);
    std::vector<orvek::ObjectSPtr>& members = *group.mutable_values();

    orvek::ObjectSPtr others;
    // Member 0: the remaining children, keyed by name, so that a change to w:cols in one leg and
    // to w:docGrid in the other can both be kept.
    QV_TRY(ooxml::explainChildrenByName(source(), doc, sectPr, sectPrDictionary_, sectPrElement_, excluded, {}, others));
    members.push_back(others);

    // References are keyed by their w:type value. A header reference of type "first" added by one
    // leg and one of type "even" added by the other get different keys and do not collide.
    const xml::AttributeId typeAttribute(w, xml::AttributeName(xattr::type));
    const struct {
        xml::ElementId id;
        orvek::DescriptorSPtr element, dictionary;
    } references[] = {{headerReference, sectPrHeaderReferenceElement_, sectPrHeaderReferenceDictionary_},
                      {footerReference, sectPrFooterReferenceElement_, sectPrFooterReferenceDictionary_}};
    // Adds member 1 for headers, then member 2 for footers. Both are pushed even when the section
    // has no such reference, since packBodySectPr fails on a missing dictionary.
    for (const auto& reference : references) {
        orvek::XmlBlob::Builder referenceElement;
        referenceElement.set_source(source()).set_descriptor(reference.element);
        orvek::DictionaryPartial::Builder dictionary;
        dictionary.set_source(source()).set_descriptor(reference.dictionary);
        QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
            doc, sectPr, typeAttribute, {reference.id}, referenceElement, dictionary));
        members.push_back(dictionary.finalize());
    }

    orvek::ComplexBlobPartial::Builder page;
    page.set_source(source()).set_descriptor(sectPrPgProperties_);
    std::vector<orvek::BlobSPtr>& slots = *page.mutable_blobs();
    // One slot for each name in pageProperty, null where the element is missing, so a given
    // property sits at the same place in every input.
    slots.resize(4);
    for (xmlNode* child = sectPr->children; child; child = child->next) {
        if (child->type == XML_COMMENT_NODE)
            continue;
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        // For example, w:pgMar goes to slot 1, while w:cols gives -1 and is skipped, being in the
        // dictionary of member 0 already.
        const int slot = pageProperty(child);
        if (slot < 0)
            continue;
        orvek::XmlBlob::Builder builder;
        builder.set_source(source()).set_descriptor(sectPrPgProperty_).set_xmlElement(
            xml::XmlElementFactory::create(child, doc, xml::XmlObject::borrowed));
        orvek::XmlBlobSPtr property;
        QV_TRY(builder.finalize(property));
        slots[static_cast<std::size_t>(slot)] = property;
    }
    // Member 3, the last one. Size, margins, borders and numbering stay in one object, so that the
    // margins of one input are not combined with the page size of another.
    members.push_back(page.finalize());
    // The page properties come as one unit from the newest input.
    if (timeAgency_)
        QV_TRY(timeAgency_->registerObject(sectPrPgProperties_, orvek::ObjectMergeAgency::Predicate()));
    out = group.finalize();
    return qv::ok;
}

qv::ECode DocumentPart::packTarget(xml::XmlDocSPtr& doc, xmlNs*& w) {
    doc = getPackXmlDoc();
    // The namespace is looked up when there is a document, so the single check of w covers both
    // failures. Both callers take the pack lock first, because the output document is shared.
    w = doc ? getNamespace(xml::NamespaceName(xns::w)) : nullptr;
    if (!w)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// Inner objects are packed before the group that holds them, so packBody finds finished section
// properties and pack finds a finished body. Sequences and dictionaries are not packed by
// themselves: the answer for them is notInterested, and the method packing their parent unfolds
// them.
qv::ECode DocumentPart::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    if (!merged)
        return qv::notInterested;
    const orvek::DescriptorSPtr& d = merged->descriptor();
    if (d == group_)
        QV_TRY(pack(merged, out));
    else if (d == bodyGroup_)
        QV_TRY(packBody(merged, out));
    else if (d == sectPrGroup_)
        QV_TRY(packBodySectPr(merged, out));
    else if (d == bodySubsequencePassage_)
        QV_TRY(story::passageToBlocks(*this, styleObserver_, merged, context_, out));
    else
        return qv::notInterested;
    return qv::ok;
}

qv::ECode DocumentPart::packBodySectPr(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    if (!group)
        return QV_FAIL(qv::null, nullptr);
    // Held until the method returns, since nodes are created in the shared output document all the
    // way through.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNs* w = nullptr;
    QV_TRY(packTarget(doc, w));
    // The node belongs to the output document but is not linked into its tree; packBody later
    // copies it under the body.
    xmlNode* const sectPr = xmlNewDocNode(doc.get(), w, wnames::bad(xelem::sectPr), nullptr);
    if (!sectPr)
        return QV_FAIL(qv::null, nullptr);
    // Owned, because no tree holds the new node: the wrapper frees it, also when a later step
    // fails.
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(sectPr, doc, xml::XmlObject::owned);
    // Members 0 to 2 are the other children, the headers and the footers, in the order
    // explainBodySectPr pushed them. An empty dictionary is fine, a missing one is an error.
    for (std::size_t index = 0; index < 3; ++index) {
        const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(member(group, index));
        if (!dictionary)
            return QV_FAIL(qv::null, nullptr);
        // The documents the elements come from are noted in packedDocs_, which pack reads when it
        // sets the markup-compatibility attributes.
        QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, sectPr, packedDocs_));
    }
    const orvek::ComplexBlobSPtr page = ooxml::viewAs<orvek::ComplexBlobPartial>(member(group, 3));
    if (!page)
        return QV_FAIL(qv::null, nullptr);
    // An empty slot means that the merged section lacks this property, so nothing is written for
    // it.
    for (const orvek::BlobSPtr& slot : page->blobs()) {
        if (!slot)
            continue;
        const orvek::XmlBlobSPtr property = ooxml::viewAs<orvek::XmlBlobPartial>(slot);
        if (!bodyElementOf(property))
            return QV_FAIL(qv::null, nullptr);
        QV_TRY(xml::XmlElement::cloneElement(property->xmlElement(), sectPr));
        packedDocs_.insert(property->xmlElement()->doc());
    }
    // The elements were appended by member, not in schema order. With cols, headerReference and
    // pgSz appended in that order, the ranks 11, 0 and 5 turn them into headerReference, pgSz,
    // cols.
    QV_TRY(xml::Sort::elementChildren(sectPr, sectionOrder(), xml::Compare::keepOrder));
    orvek::XmlBlob::Builder blob;
    blob.set_xmlElement(element);
    QV_TRY(blob.finalize(out));
    return qv::ok;
}

qv::ECode DocumentPart::packBody(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    if (!group)
        return QV_FAIL(qv::null, nullptr);
    // Taken before the output root is looked up and held while the body is filled in.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNs* w = nullptr;
    QV_TRY(packTarget(doc, w));
    xmlNode* const root = xmlDocGetRootElement(doc.get());
    // The content is required, unlike the section properties: explainBody puts a passage or a
    // sequence at this position in either mode.
    const orvek::ObjectSPtr content = member(group, 0);
    if (!root || !content)
        return QV_FAIL(qv::null, nullptr);
    // The body is written in its place under the output root, where the
    // content finds the root's namespaces; packing the part leaves it there.
    xmlNode* const body = xmlNewChild(root, w, wnames::bad(xelem::body), nullptr);
    if (!body)
        return QV_FAIL(qv::null, nullptr);
    // Borrowed, because the output tree already owns the node. An owning wrapper would free it
    // while it still stands under the root.
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(body, doc, xml::XmlObject::borrowed);
    // The type of the content tells which mode explainBody used, so the option is not read again
    // here.
    if (orvek::ObjectFactory::isA(content, orvek::TextPassagePartial::staticInprocId())) {
        // The whole body merged word by word.
        if (!styleObserver_)
            return QV_FAIL(qv::null, nullptr);
        std::vector<xmlNode*> paragraphs;
        QV_TRY(ParagraphTextPartMixin::makeParagraphs(orvek::TextPassagePartial::downcast(content), provider(),
                                                  styleObserver_->hyperlinkDocxStyleDescriptor(),
                                                  styleObserver_->pPrDocxStyleDescriptor(),
                                                  styleObserver_->rPrDocxStyleDescriptor(), body, context_,
                                                  paragraphs));
    } else {
        // The blocks are read for the last time here: they are moved, not copied.
        QV_TRY(ContentSequencePartMixin::reformContentSequence(content, provider(), context_, body, packedDocs_,
                                                               true));
    }
    // Added after the content, because w:sectPr has to be the last child of w:body.
    xml::XmlElementSPtr sectPr;
    QV_TRY(blobMember(group, 1, sectPr));
    // A body that ended with no section properties in any input is written
    // without them.
    if (sectPr) {
        // Copied rather than moved: when the section properties merged unchanged, the element
        // still belongs to an input's document.
        QV_TRY(xml::XmlElement::cloneElement(sectPr, body));
        packedDocs_.insert(sectPr->doc());
    }
    // A note referred to twice is copied by the notes part under a new id.
    const std::vector<NotesPartMixin::Found> references = findNoteReferences(footnotesPart_, endnotesPart_, body);
    if (footnotesPart_)
        QV_TRY(NotesPartMixin::makeNotesUnique(referencesNamed(references, FootnotesPart::xelem::footnoteReference),
                                               body->ns, footnotesPart_->duplicated()));
    if (endnotesPart_)
        QV_TRY(NotesPartMixin::makeNotesUnique(referencesNamed(references, EndnotesPart::xelem::endnoteReference),
                                               body->ns, endnotesPart_->duplicated()));
    orvek::XmlBlob::Builder blob;
    // The blob carries the body's descriptor but no source, so it is not taken for an input's own
    // body and explained again.
    blob.set_descriptor(body_).set_xmlElement(element);
    QV_TRY(blob.finalize(out));
    return qv::ok;
}

qv::ECode DocumentPart::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    if (!group)
        return QV_FAIL(qv::null, nullptr);
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    // Gets the output document and its root. When the body was packed before, that root holds it
    // already.
    QV_TRY(packRoot(doc, root));
    xml::XmlElementSPtr background, body;
    QV_TRY(blobMember(group, 0, background));
    QV_TRY(blobMember(group, 1, body));
    // A packed body already stands under the root; one that merged
    // unchanged is copied there.
    if (body && body->node()->parent != root) {
        QV_TRY(xml::XmlElement::cloneElement(body, root));
        packedDocs_.insert(body->doc());
    }
    if (background) {
        xmlNode* copy = nullptr;
        QV_TRY(xml::XmlElement::cloneElement(background, root, copy));
        // The copy is appended at the end, but w:background has to stand before w:body, so it is
        // moved to the front. If it is the root's sole child it is in place already, and moving it
        // before itself would break the list.
        if (copy != root->children) {
            xmlUnlinkNode(copy);
            xmlAddPrevSibling(root->children, copy);
        }
        packedDocs_.insert(background->doc());
    }
    // Done once the body is in place and before the walk below, so that note references and
    // element names inside restored fields are counted too.
    QV_TRY(story::restoreFields(member(group, 2), root, context_));
    {
        // The walk that places the shapetypes finds the note references and
        // the names for the postprocessing: neither the namespaces nor the
        // markup-compatibility attributes add elements. Both go before the
        // part is written.
        ElementNames names;
        // The lists start out empty and are filled node by node by the callback of the shapetype
        // walk, which spares separate walks over a large document.
        std::vector<NotesPartMixin::Found> references = noteReferenceKinds(footnotesPart_, endnotesPart_);
        QV_TRY(story::restoreShapetypes(shapetype_, provider(), root, [&references, &names](xmlNode* node) {
            NotesPartMixin::findInNode(node, references, &names);
        }));
        // An absent notes part is skipped inside referNotes. These ids include the ones
        // makeNotesUnique gave out in packBody.
        QV_TRY(referNotes(footnotesPart_, referencesNamed(references, FootnotesPart::xelem::footnoteReference)));
        QV_TRY(referNotes(endnotesPart_, referencesNamed(references, EndnotesPart::xelem::endnoteReference)));
        // Declarations are gathered at the root first, because the compatibility attributes set
        // next name prefixes that must be declared where they stand.
        QV_TRY(xml::XmlNode::promoteNamespaces(root));
        // Needs packedDocs_ to be complete: the body, its section properties and the background
        // have all added their source documents by now.
        QV_TRY(ooxml::MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(packedDocs_, doc));
        // Uses the names gathered in the walk instead of searching the tree again. It is the last
        // change to the content before the part is made.
        QV_TRY(ContentPartMixin::postprocessContent(relationshipPart_, root, context_, &names));
    }
    ooxml::PartSPtr part;
    // Wraps the finished document as a part. Nothing may alter the tree through this method after
    // that.
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace docx
