/*
 * Prepares chart XML for comparison and makes it ready for writing again. clean notes the 1904
 * date flag on the root node, has the process-wide purifier strip that flag, then renumbers the
 * axis ids; restoreDateSystem later reads the note and puts the flag back. The note lives in the
 * root's _private field, so both calls need the same root node, and nothing else may store a value
 * there in between. The purifier is made and dropped by the start-up registration, so purify and
 * clean fail outside that time.
 */
#include "open_xml/part/common/chart_part.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "orvek/descriptor/descriptor.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

namespace ooxml {

ChartPartPurifierSPtr gPurifier;

const ContentTypeSPtr ChartPart::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
const RelationshipTypeSPtr ChartPart::theRelationshipType =
    RelationshipTypeFactory::create("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart");
const orvek::DescriptorSPtr ChartPart::desc::chart = orvek::DescriptorFactory::create("chart");
const xml::NamespaceName ChartPart::xns::c{"c"};
const xml::ElementName ChartPart::xelem::axId{"axId"};
const xml::ElementName ChartPart::xelem::chartSpace{"chartSpace"};
const xml::ElementName ChartPart::xelem::crossAx{"crossAx"};
const xml::ElementName ChartPart::xelem::date1904{"date1904"};
const xml::AttributeName ChartPart::xattr::val{"val"};
const xml::AttributeValue ChartPart::xval::_1{"1"};

namespace {

// The variable exists only so that its initialiser registers the two callbacks while static
// objects are built; nothing reads it.
[[maybe_unused]] const bool gChartPartRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gPurifier); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gPurifier); });

// The forms of c:date1904 that purify removes, noted on the root by clean.
const int theDate1904One = 1;  // val="1"
// clean stores the address of one of these constants and restoreDateSystem compares addresses, so
// the numbers themselves are never read.
const int theDate1904Bare = 2; // no attributes

// True for an element in the namespace of the chart declaration.
bool isChartElement(const xmlNode* node, const xmlNs* chart, const xml::ElementName& name) {
    // Compares the namespace by its URI text, not by prefix or pointer, so an element under a
    // second declaration of the same namespace also counts.
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href && xmlStrEqual(node->ns->href, chart->href) &&
           name == xml::ElementName(node->name);
}

// An optional sign and decimal digits; false for anything else or a value
// outside 64 bits.
bool readWholeNumber(const char* text, long long& value) {
    if (!text || !*text)
        return false;
    const char* digits = (*text == '+' || *text == '-') ? text + 1 : text;
    if (!*digits)
        return false;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    // strtoll reports overflow through errno but never clears it, so an old error would reject a
    // good number. 9223372036854775807 passes; 9223372036854775808 gives ERANGE.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == '\0';
}

} // namespace

ChartPartPurifier::ChartPartPurifier() {
    registerAttributeValue(ChartPart::xns::c, ChartPart::xelem::date1904, xml::NamespaceName::nil,
                           ChartPart::xattr::val, ChartPart::xval::_1);
    registerEmptyElement(ChartPart::xns::c, ChartPart::xelem::date1904);
}

ChartPartPurifier::~ChartPartPurifier() = default;

qv::ECode ChartPart::purify(xmlNode* node) {
    if (!gPurifier)
        return QV_FAIL(qv::null, "the chart purifier is not initialised");
    QV_TRY(gPurifier->purify(node));
    return qv::ok;
}

qv::ECode ChartPart::fixAxIds(xmlNode* node) {
    const xmlNs* chart = node ? xml::XmlNode::searchNamespace(node, xns::c) : nullptr;
    if (!chart)
        return qv::ok;
    std::unordered_map<long long, unsigned long> renumbered;
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node)) {
        if (!isChartElement(at, chart, xelem::axId) && !isChartElement(at, chart, xelem::crossAx))
            continue;
        const xmlChar* text = xml::XmlElement::getAttributeValue(at, xml::NamespaceName::nil, xattr::val);
        if (!text)
            return QV_FAIL(qv::null, "an axis id has no val");
        long long value = 0;
        if (!readWholeNumber(reinterpret_cast<const char*>(text), value))
            return QV_FAIL(qv::invalidDataFormat,
                           qv::withDetails("axis id is not a whole number",
                                           {{"val", logText(reinterpret_cast<const char*>(text))}}).c_str());
        // emplace keeps an existing entry, and the size is read before the insertion. Axis ids 500
        // and 700 followed by crossAx 700 and 500 become 1, 2, 2, 1, so the links between axes
        // hold. The key is the number, not the text: 7 and +07 share one id.
        const auto found = renumbered.emplace(value, renumbered.size() + 1).first;
        const std::string id = std::to_string(found->second);
        if (!xmlSetNsProp(at, nullptr, xattr::val, reinterpret_cast<const xmlChar*>(id.c_str())))
            return QV_FAIL(qv::null, "the XML library set no axis id");
    }
    return qv::ok;
}

qv::ECode ChartPart::clean(xmlNode* root) {
    if (!root)
        return QV_FAIL(qv::null, "no chart root to clean");
    if (const xmlNs* chart = xml::XmlNode::searchNamespace(root, xns::c)) {
        for (xmlNode* at = root; at; at = xml::XmlElement::nextDocElement(at, root)) {
            if (!isChartElement(at, chart, xelem::date1904))
                continue;
            const xmlChar* val = xml::XmlElement::getAttributeValue(at, xml::NamespaceName::nil, xattr::val);
            // Any other val, such as 0, leaves no note; if several elements match, the last one
            // visited decides.
            if (val && xml::AttributeValue(val) == xval::_1)
                root->_private = const_cast<int*>(&theDate1904One);
            else if (!at->properties && !at->children)
                root->_private = const_cast<int*>(&theDate1904Bare);
        }
    }
    // The note has to be taken first: after purify the flag is gone from the tree.
    QV_TRY(purify(root));
    QV_TRY(fixAxIds(root));
    return qv::ok;
}

qv::ECode ChartPart::restoreDateSystem(xmlNode* root) {
    // A _private holding anything but the two marks, null included, means there is nothing to put
    // back.
    if (!root || (root->_private != &theDate1904One && root->_private != &theDate1904Bare))
        return qv::ok;
    xmlNs* chart = xml::XmlNode::searchNamespace(root, xns::c);
    if (!chart)
        return QV_FAIL(qv::null, "the chart has no c namespace");
    const bool one = root->_private == &theDate1904One;
    xmlNode* flag = nullptr;
    // An existing flag is reused, which keeps a repeated call from adding a second one.
    for (xmlNode* child = root->children; child && !flag; child = child->next) {
        if (isChartElement(child, chart, xelem::date1904))
            flag = child;
    }
    if (!flag) {
        QV_TRY(xml::XmlDoc::createElement(root->doc, chart, xelem::date1904, flag));
        // The schema puts date1904 first in chartSpace. A node that could not be linked belongs to
        // no tree and has to be freed here.
        if (!xml::XmlNode::addFirstChild(root, flag)) {
            xmlFreeNode(flag);
            return QV_FAIL(qv::null, "the XML library did not add date1904");
        }
    }
    // The bare form is restored without val; a val already present is kept.
    if (one && !xml::XmlElement::getAttributeValue(flag, xml::NamespaceName::nil, xattr::val) &&
        !xmlSetNsProp(flag, nullptr, xattr::val, xval::_1))
        return QV_FAIL(qv::null, "the XML library set no val on date1904");
    return qv::ok;
}

} // namespace ooxml
