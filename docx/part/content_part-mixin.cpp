/*
 * Prepares the XML of a word-processing part for the merge and gives its ids and chart references
 * new values afterwards. preprocessContent first records which element names occur, and these
 * names decide which of the later passes run. Fields are converted before the combined scrub, runs
 * are joined and purified after it, and the checks that can refuse the document come last. The
 * recorded names can be handed to postprocessContent, which then needs no walk to collect them.
 * gPurifier has to be initialised before any content is preprocessed.
 */
#include "docx/part/content_part-mixin.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_namespace_manager.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/element_names.h"
#include "docx/part/w_names.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/global_namespace_manager.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace docx {

// Shared by all parts and null until the global object manager has run the callback registered
// below. preprocessContent fails while it is null.
ContentPurifierSPtr gPurifier;

namespace {

// Nothing reads the value: the registration is a side effect of initialising this constant. The
// two callbacks create and release gPurifier.
[[maybe_unused]] const bool gContentPartMixinRegistered = glb::GlobalObjectManager::packageRegister(
    5, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gPurifier); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gPurifier); });

typedef ContentPartMixin C;

const char* const theMainContentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// The w:name of a w:attr child, or null.
const xmlChar* attrName(const xmlNode* node) {
    if (!wnames::isNamed(node, C::xelem::attr))
        return nullptr;
    return xml::XmlElement::getAttributeValue(const_cast<xmlNode*>(node), xml::NamespaceName(C::xns::w),
                                              xml::AttributeName(C::xattr::name));
}

// Orders two w:attr by w:name, byte by byte as unsigned values.
bool smartTagPrAttrCmp(xmlNode* a, xmlNode* b) {
    // Upper case sorts before lower case: "B" (66) comes before "a" (97). What matters is that
    // each input is sorted by the same rule, not that the order suits a reader.
    return xmlStrcmp(attrName(a), attrName(b)) < 0;
}

// A section in a paragraph's properties with a header or footer of its own.
bool ownsHeaderOrFooter(xmlNode* node) {
    // The last section of a document is a child of the body, not of paragraph properties, so the
    // test of the parent leaves it out.
    if (!wnames::isNamed(node, "sectPr") || !wnames::isNamed(node->parent, C::xelem::pPr))
        return false;
    for (xmlNode* child = node->children; child; child = child->next)
        if (xml::XmlElement::isElement(child, xml::NamespaceName(C::xns::w), xml::ElementName(C::xelem::headerReference)) ||
            xml::XmlElement::isElement(child, xml::NamespaceName(C::xns::w), xml::ElementName(C::xelem::footerReference)))
            return true;
    return false;
}

// Gives null when the prefix is not declared for the root, and a null namespace switches off the
// scrub it is assigned to.
xmlNs* namespaceAt(xmlNode* root, const char* prefix) {
    return xml::XmlNode::searchNamespace(root, xml::NamespaceName(prefix));
}

// The removals and id scrubs that each look at one element at a time, done
// in one walk: on each element in the order they had as walks of their own.
// A null namespace leaves a step out.
struct ElementScrubs {
    const xmlNs* pageBreaks = nullptr;
    const xmlNs* rsids = nullptr;
    const xmlNs* proofErrors = nullptr;
    const xmlNs* docPrs = nullptr;
    const xmlNs* shapes = nullptr;
    const xmlNs* oleObjects = nullptr;
    xmlNs* controlsW = nullptr;
    const xmlNs* controlsV = nullptr;
    const xmlNs* numberingChanges = nullptr;

    // True when the element is to be removed with its subtree; the root
    // never is.
    bool scrub(xmlNode* node, bool root) const {
        if (!root && wnames::is(node, pageBreaks, ParagraphPartMixin::xelem::lastRenderedPageBreak))
            return true;
        // The call comes before the test of root, so the root goes through the rsid clean-up too.
        // It is kept even when the answer is true. The shapetype step below works the same way.
        if (rsids && RevisionPartMixin::cleanUpRsid(node, rsids) && !root)
            return true;
        if (!root && wnames::is(node, proofErrors, AnnotationPartMixin::xelem::proofErr))
            return true;
        // This step and the three without a return value change the element in place, so they do
        // not decide about its removal. They are not reached for an element that an earlier step
        // has given up.
        Drawing::scrubDocPr(node, docPrs);
        if (shapes && Shapetype::scrubShapetypeId(node, shapes) && !root)
            return true;
        ActiveXObject::scrubOLEObjectObjectID(node, oleObjects);
        ActiveXObject::scrubActiveXObjectShape(node, controlsW, controlsV);
        NumberingPartMixin::scrubNumberingChangeId(node, numberingChanges);
        return false;
    }

    // Walks root and its descendants; `sections`, when given, tells whether
    // a section other than the last has a header or footer of its own.
    void run(xmlNode* root, bool* sections) const {
        xmlNode* node = root;
        while (node) {
            if (node->type != XML_ELEMENT_NODE) {
                node = xml::XmlElement::nextDocElement(node, root);
                continue;
            }
            if (scrub(node, node == root)) {
                // Fetched while the node still exists. Its descendants are skipped, since they are
                // freed with it and need no scrub.
                xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
                xmlUnlinkNode(node);
                xmlFreeNode(node);
                node = next;
                continue;
            }
            // Asked only of elements that survived the scrub, and no longer once one section has
            // been found.
            if (sections && !*sections && ownsHeaderOrFooter(node))
                *sections = true;
            node = xml::XmlElement::nextDocElement(node, root);
        }
    }
};

// The first walk of a part: the names of its elements, and the bookmarks,
// comment anchors and permission ranges that are not kept removed with
// their subtrees on the way, counted as when each kind had a walk of its
// own, bookmarks first. The names are those the part held before. It also
// finds the hyperlinks left, for their conversion to fields.
struct FirstWalk {
    ElementNames names;
    // Follows the count of unkeptCount, so comment anchors are removed but do not add to it
    // themselves.
    std::size_t unkept = 0;
    // Pointers into the tree, in document order. They hold only as long as no later step frees
    // these nodes.
    std::vector<xmlNode*> hyperlinks;
    // A hyperlink in run properties, which the scrub of field runs may free.
    bool hyperlinkInProperties = false;

    void run(xmlNode* root) {
        // Without the w namespace nothing is removed and no hyperlink is collected; the walk then
        // only records names.
        xmlNs* const w = namespaceAt(root, AnnotationPartMixin::xns::w);
        xmlNode* node = root;
        while (node) {
            names.record(node);
            const AnnotationPartMixin::EUnkept kind =
                node != root && w ? AnnotationPartMixin::unkeptKind(node, w) : AnnotationPartMixin::EUnkept::none;
            if (kind == AnnotationPartMixin::EUnkept::none) {
                if (node != root && wnames::is(node, w, FieldPartMixin::xelem::hyperlink))
                    findHyperlink(node);
                node = xml::XmlElement::nextDocElement(node, root);
                continue;
            }
            // Names inside the doomed subtree are recorded too. A recorded name may thus have no
            // element left, which costs at most a needless pass. Hyperlinks in there are not
            // collected, as they are about to be freed.
            for (xmlNode* inner = node; inner; inner = xml::XmlElement::nextDocElement(inner, node))
                names.record(inner);
            unkept += AnnotationPartMixin::unkeptCount(node, kind, w);
            xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
        }
    }

    // Climbs to the top looking for run properties. One hit settles the flag for the whole part,
    // so later hyperlinks skip the climb.
    void findHyperlink(xmlNode* hyperlink) {
        hyperlinks.push_back(hyperlink);
        for (const xmlNode* above = hyperlink->parent; above && !hyperlinkInProperties; above = above->parent)
            hyperlinkInProperties = wnames::isNamed(above, FieldPartMixin::xelem::rPr);
    }
};

} // namespace

// Takes the namespace table of the main document type from the global manager, or builds one when
// there is no manager. The rules registered here apply to every part, since all parts share one
// purifier.
ContentPurifier::ContentPurifier() {
    ooxml::GlobalNamespaceManagerSPtr global = ooxml::gNamespaceManager;
    const xml::XmlNamespaceManagerSPtr table =
        global ? global->getNamespaceManager(ooxml::ContentTypeFactory::create(theMainContentType))
               : ooxml::GlobalNamespaceManager::buildOoxmlNamespaceManager();
    const xml::NamespaceName w(C::xns::w);
    const xml::NamespaceName m(C::xns::m);
    const xml::NamespaceName w14(C::xns::w14);

    const xml::NamespaceHref wUri = table->getNamespaceHref(w);
    const xml::NamespaceHref mUri = table->getNamespaceHref(m);
    // The rule names the whole path w:p, w:pPr, w:rPr, w:rFonts. It is thus about the properties
    // of the paragraph mark, and the fonts of an ordinary run lie outside it.
    registerAttributeAt({{wUri, C::xelem::p}, {wUri, C::xelem::pPr}, {wUri, C::xelem::rPr}, {wUri, C::xelem::rFonts}},
                        {wUri, C::xattr::hint});
    registerEmptyElement(w, xml::ElementName(C::xelem::rFonts));
    // Each of these two rules covers one attribute with one value. tblW is also in the list of
    // empty elements below, which covers an element left without either attribute.
    registerAttributeValue(w, xml::ElementName(C::xelem::tblW), w, xml::AttributeName(C::xattr::w),
                           xml::AttributeValue(C::xval::_0));
    registerAttributeValue(w, xml::ElementName(C::xelem::tblW), w, xml::AttributeName(C::xattr::type),
                           xml::AttributeValue(C::xval::_auto));
    for (const char* name : {C::xelem::tblW, C::xelem::tblPrEx, C::xelem::pPr, C::xelem::rPr, C::xelem::sdtEndPr,
                             C::xelem::trPr, C::xelem::tcPr})
        registerEmptyElement(w, xml::ElementName(name));
    for (const char* name : {C::xelem::ctrlPr, C::xelem::e, C::xelem::sSup, C::xelem::sSupPr})
        registerEmptyElement(m, xml::ElementName(name));
    registerBareElement({mUri, C::xelem::sSup}, {mUri, C::xelem::sup});
    // Registered by attribute name alone, with neither element nor value, unlike the rules for
    // tblW.
    registerAttributeValue(w14, xml::AttributeName(C::xattr::paraId));
    registerAttributeValue(w14, xml::AttributeName(C::xattr::textId));
}

ContentPurifier::~ContentPurifier() = default;

// A source that is neither base nor leg 1 reads as "leg 2". The text is meant for messages only.
const char* ContentPartMixin::inputName(const orvek::ObjectPartial::ESourceId& source) {
    if (source == orvek::ObjectPartial::ESourceId::base())
        return "base";
    return source == orvek::ObjectPartial::ESourceId::leg1() ? "leg 1" : "leg 2";
}

// Changes the tree in place and does not undo earlier passes when a later one fails. root must not
// be null; names, relationships and part may be. part serves only the warning about removed
// annotations.
qv::ECode ContentPartMixin::preprocessContent(const MergeOptions& options,
                                              const ooxml::RelationshipManagerSPtr& relationships,
                                              const xml::XmlDocSPtr& doc, xmlNode* root, ElementNames* names,
                                              const ooxml::PartSPtr& part) {
    if (!root)
        return QV_FAIL(qv::null, "no root to preprocess");
    if (!gPurifier)
        return QV_FAIL(qv::null, "the content purifier is not initialised");
    // Each pass below walks the whole part; one that looks for elements the
    // part does not hold is skipped.
    FirstWalk first;
    // Has to run before any other pass, since the others depend on the names it records.
    first.run(root);
    // Moves only the names out of first; its hyperlinks and flag are still needed further down.
    ElementNames found = std::move(first.names);
    const std::size_t unkept = first.unkept;
    // A part that held only comment anchors, with no bookmark inside them, has a count of 0 and
    // logs nothing here.
    if (unkept) {
        const std::string path = part && part->path() ? part->path()->value() : std::string();
        LGR_LOG(lgr::Warning) << qv::withDetails("bookmarks and permission ranges are not kept in the merged document",
                                                 {{"part", path},
                                                  {"input", part ? inputName(part->source()) : ""},
                                                  {"removed from this part", std::to_string(unkept)}});
    }
    // Accepting the changes rewrites the tree, so the names are collected again from what is left.
    if (options.autoAcceptTrackChanges) {
        QV_TRY(acceptAllChanges(doc, root));
        found = ElementNames(root);
    }
    // The conversions write fields as runs of field characters and instructions.
    const std::initializer_list<const char*> fieldRuns = {FieldPartMixin::xelem::r, FieldPartMixin::xelem::fldChar,
                                                              FieldPartMixin::xelem::instrText};
    // Comes before the scrub of complex fields, so the fields written here are scrubbed as well.
    // Adding the new names makes the next condition true even when the part held no complex field
    // before.
    if (found.holdsAny({FieldPartMixin::xelem::fldSimple})) {
        QV_TRY(convertSimpleFieldsToComplex(doc, root));
        found.add(fieldRuns);
    }
    if (found.holdsAny({FieldPartMixin::xelem::fldChar, FieldPartMixin::xelem::instrText}))
        QV_TRY(scrubComplexFieldsProperties(doc, root));
    // Without relationships the hyperlinks stay as they are. With them there are two ways: the
    // list of the first walk saves a search, but it may be used only while its nodes are known to
    // exist.
    if (relationships && found.holdsAny({FieldPartMixin::xelem::hyperlink})) {
        // The steps since the first walk move hyperlinks but keep them and
        // their order, unless tracked changes were accepted or a hyperlink
        // lay in run properties.
        if (options.autoAcceptTrackChanges || first.hyperlinkInProperties)
            QV_TRY(convertHyperlinksToFields(relationships, root));
        else
            QV_TRY(convertHyperlinksToFields(relationships, first.hyperlinks));
        // Keeps the names complete for the checks below and for the caller, who may pass them on
        // to postprocessContent.
        found.add(fieldRuns);
    }
    // Two inputs that list the same properties in a different order then have the same content, so
    // the order alone makes no difference in the merge.
    if (found.holdsAny({xelem::smartTagPr}))
        QV_TRY(sortSmartTagPrChildren(root));
    // Starts with every step off. Each one is switched on by giving it a namespace, and most only
    // if an element they look for was recorded.
    ElementScrubs scrubs;
    if (found.holdsAny({ParagraphPartMixin::xelem::lastRenderedPageBreak}))
        scrubs.pageBreaks = namespaceAt(root, ParagraphPartMixin::xns::w);
    // Switched on without a test of names: rsids are attributes, and the record holds only the
    // names of elements.
    scrubs.rsids = namespaceAt(root, RevisionPartMixin::xns::w);
    if (found.holdsAny({AnnotationPartMixin::xelem::proofErr}))
        scrubs.proofErrors = namespaceAt(root, AnnotationPartMixin::xns::w);
    if (found.holdsAny({Drawing::xelem::docPr}))
        scrubs.docPrs = namespaceAt(root, Drawing::xns::wp);
    if (found.holdsAny({Shapetype::xelem::shapetype, Shapetype::xelem::shape, Shapetype::xelem::group,
                        Shapetype::xelem::arc, Shapetype::xelem::curve, Shapetype::xelem::line, Shapetype::xelem::oval,
                        Shapetype::xelem::polyline, Shapetype::xelem::rect, Shapetype::xelem::roundrect}))
        scrubs.shapes = namespaceAt(root, Shapetype::xns::v);
    if (found.holdsAny({Shapetype::xelem::OLEObject}))
        scrubs.oleObjects = namespaceAt(root, ActiveXObject::xns::o);
    if (found.holdsAny({Shapetype::xelem::object})) {
        scrubs.controlsW = namespaceAt(root, ActiveXObject::xns::w);
        scrubs.controlsV = namespaceAt(root, ActiveXObject::xns::v);
    }
    if (found.holdsAny({NumberingPartMixin::xelem::numberingChange}))
        scrubs.numberingChanges = namespaceAt(root, NumberingPartMixin::xns::w);
    // Joining runs and purifying keep sections as they are: the walk finds
    // the one to refuse, and the check that reports it runs where it did.
    bool ownSections = false;
    // Without any sectPr the search for sections is left out, and ownSections stays false.
    scrubs.run(root, found.holdsAny({"sectPr"}) ? &ownSections : nullptr);
    // Runs after the scrub because a proofing mark between two runs, or rsids that differ, could
    // otherwise keep them apart.
    QV_TRY(ParagraphPartMixin::combineRuns(root));
    QV_TRY(gPurifier->purify(root));
    // A document that both holds tracked changes and has sections with their own headers is
    // refused for the changes, since this check comes first.
    if (found.holdsAny(trackChangeCheckElements()))
        QV_TRY_MSG(checkForTrackChanges(root, options.autoAcceptTrackChanges),
                   "Merging of docx files that already contain track changes is not supported.");
    if (ownSections)
        QV_TRY_MSG(checkForMultipleSectionsWithHeadersOrFooters(root), theOwnSectionsRefusal);
    // Written only here, so a call that failed leaves the caller's names untouched.
    if (names)
        *names = std::move(found);
    return qv::ok;
}

// Without names the tree is walked once to collect them. A caller who passes names has to make
// sure they cover the merged tree: a name missing there skips its pass, and the old ids stay.
qv::ECode ContentPartMixin::postprocessContent(const ooxml::RelationshipPartSPtr& relationships, xmlNode* root,
                                               const DocxDocumentContextSPtr& context, const ElementNames* names) {
    // None of these passes adds elements: the names found first hold for all.
    const ElementNames walked = names ? ElementNames() : ElementNames(root);
    // A reference to either set, so the caller's names are not copied. walked has to live as long
    // as it does.
    const ElementNames& found = names ? *names : walked;
    if (found.holdsAny({Drawing::xelem::docPr}))
        QV_TRY(regenerateDocPrId(root, context));
    if (found.holdsAny({NumberingPartMixin::xelem::numberingChange}))
        QV_TRY(regenerateNumberingChangeIds(root));
    if (found.holdsAny({Shapetype::xelem::OLEObject}))
        QV_TRY(regenerateOLEObjectObjectIDs(root, context));
    if (found.holdsAny({Shapetype::xelem::control}))
        QV_TRY(regenerateActiveXObjectShapes(root, context));
    if (found.holdsAny({"rPrChange", "pPrChange"}))
        QV_TRY(regeneratePrChangeIds(root, context));
    // The charts need a prepared relationship manager too, as a repeated reference is resolved by
    // cloning its relationship.
    if (relationships && relationships->preparedRelationshipManager() && found.holdsAny({xelem::chart}))
        QV_TRY(fixMultiplyReferencedParts(relationships->preparedRelationshipManager(), root, context));
    if (found.holdsAny({Shapetype::xelem::object}))
        QV_TRY(unifyControlNames(root));
    return qv::ok;
}

// Gives each chart a relationship of its own. If three charts refer to rId4, the first keeps it,
// and the second and third each get a clone of rId4 under a new id.
qv::ECode ContentPartMixin::fixMultiplyReferencedParts(const ooxml::RelationshipManagerSPtr& relationships,
                                                       xmlNode* root, const DocxDocumentContextSPtr&) {
    xmlNs* const c = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::c)) : nullptr;
    xmlNs* const r = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::r)) : nullptr;
    // Asked before the relationships are: content that declares no chart or relationship namespace
    // is no error, even without a manager.
    if (!c || !r)
        return qv::ok;
    if (!relationships)
        return QV_FAIL(qv::null, "no relationships for the charts of the content");
    std::unordered_set<std::string> seen;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!wnames::is(node, c, xelem::chart))
            continue;
        const xmlChar* const value = wnames::attribute(node, r, xattr::id);
        if (!value)
            return QV_FAIL(qv::null, "a chart without r:id");
        // Copied into a string, as the attribute it was read from is overwritten below.
        const std::string id = reinterpret_cast<const char*>(value);
        if (seen.insert(id).second)
            continue;
        ooxml::RelationshipId fresh;
        QV_TRY(relationships->cloneRelationship(ooxml::RelationshipId(id), fresh));
        if (!xmlSetNsProp(node, r, wnames::bad(xattr::id), wnames::bad(fresh.value().c_str())))
            return QV_FAIL(qv::null, "the XML library set no r:id on a chart");
        // The new id counts as used, so a later chart that already carries it gets a clone too.
        seen.insert(fresh.value());
    }
    return qv::ok;
}

// Stops at the first such section and fails without a text of its own; preprocessContent adds the
// message. It is called there only after the combined walk has found a section of this kind.
qv::ECode ContentPartMixin::checkForMultipleSectionsWithHeadersOrFooters(xmlNode* root) {
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (ownsHeaderOrFooter(node))
            return QV_FAIL(qv::reject, nullptr);
    return qv::ok;
}

// Fails on any child that is not a w:attr with a w:name, text and comment nodes included. The
// comparison can thus rely on a name for both sides, and the list passed to the reordering holds
// all children.
qv::ECode ContentPartMixin::sortSmartTagPrChildren(xmlNode* root) {
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!wnames::isNamed(node, xelem::smartTagPr))
            continue;
        std::vector<xmlNode*> children;
        for (xmlNode* child = node->children; child; child = child->next) {
            if (!attrName(child))
                return QV_FAIL(qv::unexpected, "a smart tag property that is no named w:attr");
            children.push_back(child);
        }
        // Stable, so properties with the same name keep the order they had in the document.
        std::stable_sort(children.begin(), children.end(), smartTagPrAttrCmp);
        xml::Sort::applyElementChildrenNewOrder(node, children);
    }
    return qv::ok;
}

// Tells the context which ids the tree already uses, so that it can keep clear of them. Without a
// context it does nothing.
void ContentPartMixin::reserveIdsOf(xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!context)
        return;
    // One walk for both kinds of ids.
    std::int64_t object = 0;
    std::int64_t shape = 0;
    std::int64_t drawing = 0;
    // Looked up once from the root instead of on each element of the walk.
    const ActiveXObject::IdNamespaces namespaces = ActiveXObject::idNamespaces(root);
    const xmlNs* const wp = Drawing::docPrNamespace(root);
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        ActiveXObject::raiseToHighestIds(node, namespaces, object, shape);
        Drawing::raiseToHighestDocPrId(node, wp, drawing);
    }
    // All three values have the same type, so the compiler would not notice a swap. The order here
    // is drawing, object, shape, which is not the order of the declarations above. A kind that was
    // not found is passed as 0.
    context->reserveIds(drawing, object, shape);
}

} // namespace docx
