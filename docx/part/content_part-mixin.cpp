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

ContentPurifierSPtr gPurifier;

namespace {

[[maybe_unused]] const bool gContentPartMixinRegistered = glb::GlobalObjectManager::genericPointerRegister(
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
    return xmlStrcmp(attrName(a), attrName(b)) < 0;
}

} // namespace

ContentPurifier::ContentPurifier() {
    ooxml::GlobalNamespaceManagerSPtr global = ooxml::gNamespaceManager;
    const xml::XmlNamespaceManagerSPtr table =
        global ? global->getNamespaceManager(ooxml::ContentTypeFactory::create(theMainContentType))
               : ooxml::GlobalNamespaceManager::buildOoxmlNamespaceManager();
    const xml::NamespaceName w(C::xns::w);
    const xml::NamespaceName m(C::xns::m);
    const xml::NamespaceName w14(C::xns::w14);
    const xml::Namespace wNamespace(w, table->getNamespaceHref(w));
    const xml::Namespace mNamespace(m, table->getNamespaceHref(m));

    registerXPath("//w:p/w:pPr/w:rPr/w:rFonts/@w:hint", {wNamespace});
    registerEmptyElement(w, xml::ElementName(C::xelem::rFonts));
    registerAttributeValue(w, xml::ElementName(C::xelem::tblW), w, xml::AttributeName(C::xattr::w),
                           xml::AttributeValue(C::xval::_0));
    registerAttributeValue(w, xml::ElementName(C::xelem::tblW), w, xml::AttributeName(C::xattr::type),
                           xml::AttributeValue(C::xval::_auto));
    for (const char* name : {C::xelem::tblW, C::xelem::tblPrEx, C::xelem::pPr, C::xelem::rPr, C::xelem::sdtEndPr,
                             C::xelem::trPr, C::xelem::tcPr})
        registerEmptyElement(w, xml::ElementName(name));
    for (const char* name : {C::xelem::ctrlPr, C::xelem::e, C::xelem::sSup, C::xelem::sSupPr})
        registerEmptyElement(m, xml::ElementName(name));
    // Linear: each superscript argument is tested once.
    registerXPath("//m:sSup/m:sup[not(@*)][not(*)]", {mNamespace});
    registerAttributeValue(w14, xml::AttributeName(C::xattr::paraId));
    registerAttributeValue(w14, xml::AttributeName(C::xattr::textId));
}

ContentPurifier::~ContentPurifier() = default;

const char* ContentPartMixin::inputName(const orvek::ObjectPartial::ESourceId& source) {
    if (source == orvek::ObjectPartial::ESourceId::base())
        return "base";
    return source == orvek::ObjectPartial::ESourceId::leg1() ? "leg 1" : "leg 2";
}

qv::ECode ContentPartMixin::preprocessContent(const MergeOptions& options,
                                              const ooxml::RelationshipManagerSPtr& relationships,
                                              const xml::XmlDocSPtr& doc, xmlNode* root, ElementNames* names,
                                              const ooxml::PartSPtr& part) {
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    if (!gPurifier)
        return QV_FAIL(qv::null, "the content purifier is not initialised");
    // Each pass below walks the whole part; one that looks for elements the
    // part does not hold is skipped.
    ElementNames found(root);
    std::size_t unkept = 0;
    if (found.holdsAny({AnnotationPartMixin::xelem::bookmarkStart, AnnotationPartMixin::xelem::bookmarkEnd}))
        QV_TRY(cleanUpBookmarks(root, &unkept));
    if (found.holdsAny({AnnotationPartMixin::xelem::commentRangeStart, AnnotationPartMixin::xelem::commentRangeEnd,
                        AnnotationPartMixin::xelem::commentReference}))
        QV_TRY(cleanUpCommentRange(root));
    if (found.holdsAny({AnnotationPartMixin::xelem::permStart, AnnotationPartMixin::xelem::permEnd}))
        QV_TRY(cleanUpPerm(root, &unkept));
    if (unkept) {
        const std::string path = part && part->path() ? part->path()->value() : std::string();
        LGR_LOG(lgr::Warning) << qv::withDetails("bookmarks and permission ranges are not kept in the merged document",
                                                 {{"part", path},
                                                  {"input", part ? inputName(part->source()) : ""},
                                                  {"removed from this part", std::to_string(unkept)}});
    }
    if (options.autoAcceptTrackChanges) {
        QV_TRY(acceptAllChanges(doc, root));
        found = ElementNames(root);
    }
    // The conversions write fields as runs of field characters and instructions.
    const std::initializer_list<const char*> fieldRuns = {FieldPartMixin::xelem::r, FieldPartMixin::xelem::fldChar,
                                                              FieldPartMixin::xelem::instrText};
    if (found.holdsAny({FieldPartMixin::xelem::fldSimple})) {
        QV_TRY(convertSimpleFieldsToComplex(doc, root));
        found.add(fieldRuns);
    }
    if (found.holdsAny({FieldPartMixin::xelem::fldChar, FieldPartMixin::xelem::instrText}))
        QV_TRY(scrubComplexFieldsProperties(doc, root));
    if (relationships && found.holdsAny({FieldPartMixin::xelem::hyperlink})) {
        QV_TRY(convertHyperlinksToFields(relationships, root));
        found.add(fieldRuns);
    }
    if (found.holdsAny({xelem::smartTagPr}))
        QV_TRY(sortSmartTagPrChildren(root));
    if (found.holdsAny({ParagraphPartMixin::xelem::lastRenderedPageBreak}))
        QV_TRY(cleanupLastRenderedPageBreak(root));
    QV_TRY(cleanUpRsids(root));
    if (found.holdsAny({AnnotationPartMixin::xelem::proofErr}))
        QV_TRY(cleanUpProofErr(root));
    if (found.holdsAny({Drawing::xelem::docPr}))
        QV_TRY(scrubDocPrId(root));
    if (found.holdsAny({Shapetype::xelem::shapetype, Shapetype::xelem::shape, Shapetype::xelem::group,
                        Shapetype::xelem::arc, Shapetype::xelem::curve, Shapetype::xelem::line, Shapetype::xelem::oval,
                        Shapetype::xelem::polyline, Shapetype::xelem::rect, Shapetype::xelem::roundrect}))
        QV_TRY(scrubShapetypeIds(root));
    if (found.holdsAny({Shapetype::xelem::OLEObject}))
        QV_TRY(scrubOLEObjectObjectIDs(root));
    if (found.holdsAny({Shapetype::xelem::object}))
        QV_TRY(scrubActiveXObjectShapes(root));
    if (found.holdsAny({NumberingPartMixin::xelem::numberingChange}))
        QV_TRY(scrubNumberingChangeIds(root));
    QV_TRY(ParagraphPartMixin::combineRuns(root));
    QV_TRY(gPurifier->purify(root));
    if (found.holdsAny(trackChangeCheckElements()))
        QV_TRY_MSG(checkForTrackChanges(root, options.autoAcceptTrackChanges),
                   "Merging of docx files that already contain track changes is not supported.");
    if (found.holdsAny({"sectPr"}))
        QV_TRY_MSG(checkForMultipleSectionsWithHeadersOrFooters(root),
                   "Merging of docx files with multiple sections that have different headers or footers is not "
                   "supported.");
    if (names)
        *names = std::move(found);
    return qv::ok;
}

qv::ECode ContentPartMixin::postprocessContent(const ooxml::RelationshipPartSPtr& relationships, xmlNode* root,
                                               const DocxDocumentContextSPtr& context) {
    // None of these passes adds elements: the names found first hold for all.
    const ElementNames found(root);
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
    if (relationships && relationships->preparedRelationshipManager() && found.holdsAny({xelem::chart}))
        QV_TRY(fixMultiplyReferencedParts(relationships->preparedRelationshipManager(), root, context));
    if (found.holdsAny({Shapetype::xelem::object}))
        QV_TRY(unifyControlNames(root));
    return qv::ok;
}

qv::ECode ContentPartMixin::fixMultiplyReferencedParts(const ooxml::RelationshipManagerSPtr& relationships,
                                                       xmlNode* root, const DocxDocumentContextSPtr&) {
    xmlNs* const c = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::c)) : nullptr;
    xmlNs* const r = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::r)) : nullptr;
    if (!c || !r)
        return qv::ok;
    if (!relationships)
        return QV_FAIL(qv::null, nullptr);
    std::unordered_set<std::string> seen;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!wnames::is(node, c, xelem::chart))
            continue;
        const xmlChar* const value = wnames::attribute(node, r, xattr::id);
        if (!value)
            return QV_FAIL(qv::null, "a chart without r:id");
        const std::string id = reinterpret_cast<const char*>(value);
        if (seen.insert(id).second)
            continue;
        ooxml::RelationshipId fresh;
        QV_TRY(relationships->cloneRelationship(ooxml::RelationshipId(id), fresh));
        if (!xmlSetNsProp(node, r, wnames::bad(xattr::id), wnames::bad(fresh.value().c_str())))
            return QV_FAIL(qv::null, nullptr);
        seen.insert(fresh.value());
    }
    return qv::ok;
}

qv::ECode ContentPartMixin::checkForMultipleSectionsWithHeadersOrFooters(xmlNode* root) {
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!wnames::isNamed(node, "sectPr") || !wnames::isNamed(node->parent, xelem::pPr))
            continue;
        for (xmlNode* child = node->children; child; child = child->next)
            if (xml::XmlElement::isElement(child, xml::NamespaceName(xns::w), xml::ElementName(xelem::headerReference)) ||
                xml::XmlElement::isElement(child, xml::NamespaceName(xns::w), xml::ElementName(xelem::footerReference)))
                return QV_FAIL(qv::reject, nullptr);
    }
    return qv::ok;
}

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
        std::stable_sort(children.begin(), children.end(), smartTagPrAttrCmp);
        xml::Sort::applyElementChildrenNewOrder(node, children);
    }
    return qv::ok;
}

void ContentPartMixin::reserveIdsOf(xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!context)
        return;
    std::int64_t object = 0;
    std::int64_t shape = 0;
    ActiveXObject::highestIds(root, object, shape);
    context->reserveIds(Drawing::highestDocPrId(root), object, shape);
}

} // namespace docx
