#include "pptx/part/slide_tree-mixin.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/common/theme_part.h"
#include "pptx/part/paragraph_part-mixin.h"

#include <libxml/tree.h>

namespace pptx {

const char datetimeFigureOut[] = "datetimeFigureOut";

SlideTreePurifierSPtr gPurifier;

const xml::NamespaceName SlideTreeMixin::xns::a{"a"};
const xml::ElementName SlideTreeMixin::xelem::endParaRPr{"endParaRPr"};
const xml::ElementName SlideTreeMixin::xelem::fld{"fld"};
const xml::ElementName SlideTreeMixin::xelem::pPr{"pPr"};
const xml::ElementName SlideTreeMixin::xelem::rPr{"rPr"};
const xml::ElementName SlideTreeMixin::xelem::t{"t"};
const xml::AttributeName SlideTreeMixin::xattr::dirty{"dirty"};
const xml::AttributeName SlideTreeMixin::xattr::err{"err"};
const xml::AttributeName SlideTreeMixin::xattr::lang{"lang"};
const xml::AttributeName SlideTreeMixin::xattr::smtClean{"smtClean"};
const xml::AttributeName SlideTreeMixin::xattr::type{"type"};
const xml::AttributeValue SlideTreeMixin::xval::_0{"0"};
const xml::AttributeValue SlideTreeMixin::xval::_1{"1"};

namespace {

[[maybe_unused]] const bool gSlideTreeMixinRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gPurifier); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gPurifier); });

// An element of that local name in the DrawingML namespace.
bool isDrawingElement(const xmlNode* node, const xml::ElementName& name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->name, name) &&
           xmlStrEqual(node->ns->href, ooxml::ThemePart::xuri::a);
}

} // namespace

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
        if (!isDrawingElement(at, xelem::t) || !isDrawingElement(at->parent, xelem::fld))
            continue;
        const xmlChar* type = xml::XmlElement::getAttributeValue(at->parent, xml::NamespaceName::nil, xattr::type);
        if (type && xmlStrEqual(type, BAD_CAST datetimeFigureOut))
            xmlNodeSetContent(at, nullptr);
    }
    return qv::ok;
}

qv::ECode SlideTreeMixin::preprocessContent(xmlNode* node) {
    QV_TRY(purify(node));
    QV_TRY(cleanFieldPreviews(node));
    QV_TRY(ParagraphPartMixin::combineRuns(node));
    return qv::ok;
}

} // namespace pptx
