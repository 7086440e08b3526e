/*
 * Cleans a slide tree in place so that two saves of the same content give the same markup.
 * preprocessContent drives it: the shared purifier strips marks and empty property elements, then
 * come the field previews, the save identifiers and the joining of runs, and the first step that
 * fails ends the chain. The tree walks match elements by namespace URI rather than prefix. The
 * purifier is a global filled by a start-up callback, so cleaning before start-up or after
 * shutdown fails with qv::null instead of passing the tree through untouched.
 */
#include "pptx/part/slide_tree-mixin.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/common/theme_part.h"
#include "pptx/part/paragraph_part-mixin.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>

namespace pptx {

const char datetimeFigureOut[] = "datetimeFigureOut";

SlideTreePurifierSPtr gPurifier;

const xml::NamespaceName SlideTreeMixin::xns::a{"a"};
const xml::NamespaceHref SlideTreeMixin::xuri::p14{"http://schemas.microsoft.com/office/powerpoint/2010/main"};
const xml::ElementName SlideTreeMixin::xelem::endParaRPr{"endParaRPr"};
const xml::ElementName SlideTreeMixin::xelem::fld{"fld"};
const xml::ElementName SlideTreeMixin::xelem::modId{"modId"};
const xml::ElementName SlideTreeMixin::xelem::pPr{"pPr"};
const xml::ElementName SlideTreeMixin::xelem::rPr{"rPr"};
const xml::ElementName SlideTreeMixin::xelem::t{"t"};
const xml::AttributeName SlideTreeMixin::xattr::dirty{"dirty"};
const xml::AttributeName SlideTreeMixin::xattr::err{"err"};
const xml::AttributeName SlideTreeMixin::xattr::id{"id"};
const xml::AttributeName SlideTreeMixin::xattr::lang{"lang"};
const xml::AttributeName SlideTreeMixin::xattr::smtClean{"smtClean"};
const xml::AttributeName SlideTreeMixin::xattr::type{"type"};
const xml::AttributeName SlideTreeMixin::xattr::val{"val"};
const xml::AttributeValue SlideTreeMixin::xval::_0{"0"};
const xml::AttributeValue SlideTreeMixin::xval::_1{"1"};

namespace {

// The initialiser performs the registration while statics are constructed; the variable is never
// read, hence the attribute. The first callback fills gPurifier and the second releases it.
[[maybe_unused]] const bool gSlideTreeMixinRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gPurifier); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gPurifier); });

// An element of that local name in that namespace.
bool isElementIn(const xmlNode* node, const xml::ElementName& name, const xmlChar* uri) {
    // The type is tested before ns is read: the parent of a root element is the document node,
    // which has no ns member in that place. An element without a namespace has a null ns and never
    // matches.
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->name, name) &&
           xmlStrEqual(node->ns->href, uri);
}

// An element of that local name in the DrawingML namespace.
bool isDrawingElement(const xmlNode* node, const xml::ElementName& name) {
    return isElementIn(node, name, ooxml::ThemePart::xuri::a);
}

// Sets the attribute (no namespace), replacing its value.
qv::ECode setAttribute(xmlNode* element, const xml::AttributeName& name, const std::string& value) {
    // xmlSetProp copies the value, so the caller's temporary string may end with the call. A null
    // result means the attribute could not be made.
    if (!xmlSetProp(element, name, BAD_CAST value.c_str()))
        return QV_FAIL(qv::allocationFailed, "cannot set an identifier");
    return qv::ok;
}

} // namespace

// The marks are registered with the value 0, so a dirty="1" is not covered by these rules. For
// lang no value is given, so the language does not matter. An a:rPr holding just lang="en-US" and
// dirty="0" loses both and then counts as an empty element.
SlideTreePurifier::SlideTreePurifier() {
    typedef SlideTreeMixin M;
    registerEmptyElement(M::xns::a, M::xelem::pPr);
    registerEmptyElement(M::xns::a, M::xelem::rPr);
    registerEmptyElement(M::xns::a, M::xelem::endParaRPr);
    registerAttributeValue(xml::NamespaceName::nil, M::xattr::dirty, M::xval::_0);
    registerAttributeValue(xml::NamespaceName::nil, M::xattr::smtClean, M::xval::_0);
    registerAttributeValue(M::xns::a, M::xelem::rPr, xml::NamespaceName::nil, M::xattr::lang);
    registerAttributeValue(M::xns::a, M::xelem::endParaRPr, xml::NamespaceName::nil, M::xattr::lang);
    registerAttributeValue(M::xns::a, M::xelem::rPr, xml::NamespaceName::nil, M::xattr::err, M::xval::_1);
}

SlideTreePurifier::~SlideTreePurifier() = default;

qv::ECode SlideTreeMixin::purify(xmlNode* node) {
    if (!gPurifier)
        return QV_FAIL(qv::null, "the slide tree purifier is not initialised");
    QV_TRY(gPurifier->purify(node));
    return qv::ok;
}

qv::ECode SlideTreeMixin::cleanFieldPreviews(xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no node to clean");
    // Matched by namespace URI, so a tree that declares DrawingML below its
    // root (or not at all) is cleaned, not refused.
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node)) {
        // The start node itself is tested too, and its parent may lie above the part being walked.
        if (!isDrawingElement(at, xelem::t) || !isDrawingElement(at->parent, xelem::fld))
            continue;
        // A field without a type attribute gives null here and keeps its text.
        const xmlChar* type = xml::XmlElement::getAttributeValue(at->parent, xml::NamespaceName::nil, xattr::type);
        // Only the children of a:t go. The element stays in the tree, so the walk can go on from
        // it.
        if (type && xmlStrEqual(type, BAD_CAST datetimeFigureOut))
            xmlNodeSetContent(at, nullptr);
    }
    return qv::ok;
}

std::string SlideTreeMixin::fieldId(std::size_t n) {
    // Name-based, so that the same place always gets the same GUID.
    static const boost::uuids::uuid space = boost::uuids::string_generator()("{9B3C6F0E-5D27-4A8B-B1E4-2C7D0F6A9E51}");
    // The name is "field 0", "field 1" and so on, hashed under the fixed namespace GUID. Changing
    // that GUID or the word would change every id handed out.
    const boost::uuids::uuid id = boost::uuids::name_generator_sha1(space)("field " + std::to_string(n));
    std::string text = "{" + boost::uuids::to_string(id) + "}";
    // Boost writes the GUID in lower case. The lambda takes unsigned char because toupper is
    // undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

qv::ECode SlideTreeMixin::settleSaveIdentifiers(xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no node to clean");
    // The two kinds are counted apart. A tree with a field, a modId and another field gets
    // fieldId(0), val 1 and fieldId(1). An extra field near the top therefore shifts the ids of
    // the fields after it.
    std::size_t fields = 0;
    std::size_t modifications = 0;
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node)) {
        if (isDrawingElement(at, xelem::fld))
            QV_TRY(setAttribute(at, xattr::id, fieldId(fields++)));
        else if (isElementIn(at, xelem::modId, xuri::p14))
            QV_TRY(setAttribute(at, xattr::val, std::to_string(++modifications)));
    }
    return qv::ok;
}

// Joining runs comes last because the earlier steps remove differences between neighbours: two
// runs that differ just in lang have equal properties once purify is done.
qv::ECode SlideTreeMixin::preprocessContent(xmlNode* node) {
    QV_TRY(purify(node));
    QV_TRY(cleanFieldPreviews(node));
    QV_TRY(settleSaveIdentifiers(node));
    QV_TRY(ParagraphPartMixin::combineRuns(node));
    return qv::ok;
}

} // namespace pptx
