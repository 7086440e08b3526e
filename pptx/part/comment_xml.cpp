/*
 * Shared helpers that the two comment parts use to read and write their XML. On reading,
 * forEachChild checks the list and passes each child to the caller's function, which picks out
 * attributes with readNumber and readText; an absent attribute is no failure and leaves the
 * caller's default. On writing, newPart gives a document to fill, appendChild and setAttribute
 * build each entry, and copyOtherChildren brings over what the records do not hold.
 */
#include "pptx/part/comment_xml.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"

#include <libxml/tree.h>

#include <limits>

namespace pptx {
namespace commentxml {

namespace {

const xml::NamespaceName theP{"p"};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The digits of text, optionally signed, between XML white space, as a
// magnitude; false for anything else or a magnitude above limit.
bool readDecimal(const char* text, bool allowMinus, bool& negative, std::uint64_t limit, std::uint64_t& magnitude) {
    std::string s(text);
    std::size_t begin = 0, end = s.size();
    while (begin < end && isXmlSpace(s[begin]))
        ++begin;
    while (end > begin && isXmlSpace(s[end - 1]))
        --end;
    negative = false;
    // A minus that is not allowed stays in place and then fails as a non-digit. A sign alone
    // leaves nothing behind it and is refused below.
    if (begin < end && (s[begin] == '+' || (allowMinus && s[begin] == '-'))) {
        negative = s[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return false;
    magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
        // Tests before multiplying, so the magnitude cannot wrap. With limit 25 and 2 read so far,
        // digit 5 passes, as (25 - 5) / 10 is 2, but digit 6 fails, as (25 - 6) / 10 is 1. The
        // limit must be at least 9, or the subtraction itself would wrap.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

const char* attributeText(xmlNode* node, const xml::AttributeName& name) {
    return reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, name));
}

qv::ECode badNumber(const xml::AttributeName& name, const char* text) {
    return QV_FAIL(qv::invalidDataFormat,
                   qv::withDetails("not a number", {{"attribute", name.text()}, {"value", ooxml::logText(text)}}).c_str());
}

} // namespace

qv::ECode readNumber(xmlNode* node, const xml::AttributeName& name, std::uint64_t& value) {
    const char* text = attributeText(node, name);
    // Absent is not an error: the value keeps what the caller put there. It also stays unchanged
    // when the text is refused.
    if (!text)
        return qv::ok;
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!readDecimal(text, false, negative, std::numeric_limits<std::uint64_t>::max(), magnitude))
        return badNumber(name, text);
    value = magnitude;
    return qv::ok;
}

qv::ECode readNumber(xmlNode* node, const xml::AttributeName& name, std::int64_t& value) {
    const char* text = attributeText(node, name);
    if (!text)
        return qv::ok;
    bool negative = false;
    std::uint64_t magnitude = 0;
    // The limit is one above the largest positive value, to let -2^63 through; the second
    // condition then refuses the same magnitude without a minus. For -5, inverting and adding one
    // gives 2^64 - 5, which the cast turns into -5.
    const std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!readDecimal(text, true, negative, max + 1, magnitude) || (!negative && magnitude > max))
        return badNumber(name, text);
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    value = negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    return qv::ok;
}

void readText(xmlNode* node, const xml::AttributeName& name, std::string& value) {
    // An attribute that is present but empty does overwrite the value, unlike an absent one.
    if (const char* text = attributeText(node, name))
        value = text;
}

qv::ECode setAttribute(xmlNode* node, const xml::AttributeName& name, const std::string& value) {
    // xmlSetProp takes plain text, so callers pass values unescaped; it replaces an attribute of
    // the same name.
    if (!xmlSetProp(node, name, BAD_CAST value.c_str()))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode forEachChild(const xml::XmlElementSPtr& root, const xml::ElementName& rootName,
                       const xml::ElementName& childName, const std::function<qv::ECode(xmlNode*)>& read) {
    xmlNode* const node = root ? root->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    if (node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, rootName))
        return QV_FAIL(qv::unexpected, nullptr);
    // An empty list succeeds without a call. The first failure of read ends the loop, and read
    // must leave the child linked, as its next pointer is used afterwards.
    for (xmlNode* child = node->children; child; child = child->next) {
        if (!xml::XmlElement::isElement(child, theP, childName))
            return QV_FAIL(qv::unexpected, nullptr);
        QV_TRY(read(child));
    }
    return qv::ok;
}

qv::ECode newPart(const char* text, xml::XmlElementSPtr& root) {
    xml::XmlDocSPtr doc;
    QV_TRY(xml::XmlDoc::parse("test.xml", text, doc));
    xmlNode* node = xmlDocGetRootElement(doc.get());
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    // The document is a local, so the returned element is the only thing through which the caller
    // can reach it.
    root = xml::XmlElementFactory::create(node, doc, xml::XmlObject::borrowed);
    return qv::ok;
}

qv::ECode appendChild(xmlNode* list, const xml::ElementName& name, xmlNode*& child) {
    // Stops when "p" is not found, since xmlNewChild would give the child its parent's namespace
    // if passed a null one.
    xmlNs* const ns = list ? xml::XmlNode::searchNamespace(list, theP) : nullptr;
    child = ns ? xmlNewChild(list, ns, name, nullptr) : nullptr;
    if (!child)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode copyOtherChildren(const xml::XmlElementSPtr& parsed, xmlNode* target, const xml::ElementName& skip1,
                            const xml::ElementName& skip2) {
    // A new record has no source element, so there is nothing to bring over.
    if (!parsed || !parsed->node())
        return qv::ok;
    for (xmlNode* child = parsed->node()->children; child; child = child->next) {
        // Text between the elements, such as indentation, is dropped along with the two skipped
        // names. The others are cloned, so the source tree keeps its own nodes and can be written
        // again.
        if (child->type != XML_ELEMENT_NODE || xml::XmlElement::isElement(child, theP, skip1) ||
            xml::XmlElement::isElement(child, theP, skip2))
            continue;
        QV_TRY(xml::XmlNode::cloneNode(child, target));
    }
    return qv::ok;
}

} // namespace commentxml
} // namespace pptx
