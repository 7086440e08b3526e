/*
 * Blanks, renumbers and surveys the ids of a part's wp:docPr elements and keeps the number at the
 * end of each name in step with the id. Scrubbing strips that number so that regeneration can
 * append the new one: "Picture 4" becomes "Picture" and, with 12 as the next drawing number,
 * "Picture 12". Regeneration itself strips nothing, so without a scrub first the name would end up
 * as "Picture 4 12".
 */
#include "docx/content/drawing.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>

namespace docx {

namespace {

const xmlChar* xmlChars(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool isDocPr(const xmlNode* node, const xmlNs* wp) {
    return node && node->type == XML_ELEMENT_NODE && node->ns &&
           (node->ns == wp || xmlStrEqual(node->ns->prefix, wp->prefix)) &&
           xmlStrEqual(node->name, xmlChars(Drawing::xelem::docPr));
}

// The attributes here carry no namespace.
xmlAttr* plain(xmlNode* node, const char* name) { return xmlHasNsProp(node, xmlChars(name), nullptr); }

std::string valueText(xmlAttr* attr) {
    xmlChar* const value = xmlNodeListGetString(attr->doc, attr->children, 1);
    const std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A docPr's id, when a number above highest, becomes highest.
void raiseToDocPrId(xmlNode* docPr, std::int64_t& highest) {
    xmlAttr* const id = plain(docPr, Drawing::xattr::id);
    const std::string text = id ? valueText(id) : std::string();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtoll reads it as 0 with nothing left over.
    if (!text.empty() && *end == 0 && errno == 0 && number > highest)
        highest = number;
}

// Calls f on every wp:docPr of the part.
template <typename F>
void forEachDocPr(xmlNode* root, F f) {
    xmlNs* const wp = Drawing::docPrNamespace(root);
    if (!wp)
        return;
    // The walk continues from the node just handled, so f may change its attributes but must not
    // remove it.
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (isDocPr(node, wp))
            f(node);
}

} // namespace

// The steps depend on their order: outer spaces go first so that the digits stand at the end, then
// the digits, then the space before them. "Rect2" becomes "Rect", and a name made only of digits
// becomes empty.
std::string Drawing::removeTrailingIndexNumber(const std::string& name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && isSpace(name[begin]))
        ++begin;
    while (end > begin && isSpace(name[end - 1]))
        --end;
    while (end > begin && isDigit(name[end - 1]))
        --end;
    while (end > begin && isSpace(name[end - 1]))
        --end;
    return name.substr(begin, end - begin);
}

std::string Drawing::appendTrailingIndexNumber(const std::string& name, std::int64_t number) {
    // An empty name gets no separating space, so it becomes just the number.
    return name + (name.empty() ? "" : " ") + std::to_string(number);
}

qv::ECode Drawing::scrubDocPrId(xmlNode* root) {
    xmlNs* const wp = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::wp)) : nullptr;
    for (xmlNode* node = wp ? root : nullptr; node; node = xml::XmlElement::nextDocElement(node, root))
        scrubDocPr(node, wp);
    return qv::ok;
}

void Drawing::scrubDocPr(xmlNode* node, const xmlNs* wp) {
    if (!wp || !isDocPr(node, wp))
        return;
    // The id is written even where it was missing, whereas a missing name is not added.
    xmlSetProp(node, xmlChars(xattr::id), xmlChars(""));
    if (xmlAttr* name = plain(node, xattr::name))
        xmlSetProp(node, xmlChars(xattr::name), xmlChars(removeTrailingIndexNumber(valueText(name)).c_str()));
}

// Every docPr gets a new number in document order, whatever its id held before.
qv::ECode Drawing::regenerateDocPrId(xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!context)
        return QV_FAIL(qv::null, "no document context for the drawing ids");
    forEachDocPr(root, [&context](xmlNode* docPr) {
        const std::int64_t number = context->nextDrawingId();
        xmlSetProp(docPr, xmlChars(xattr::id), xmlChars(std::to_string(number).c_str()));
        if (xmlAttr* name = plain(docPr, xattr::name))
            xmlSetProp(docPr, xmlChars(xattr::name),
                       xmlChars(appendTrailingIndexNumber(valueText(name), number).c_str()));
    });
    return qv::ok;
}

// Returns 0 when the part has no docPr or no id that is a positive number.
std::int64_t Drawing::highestDocPrId(xmlNode* root) {
    std::int64_t highest = 0;
    forEachDocPr(root, [&highest](xmlNode* docPr) { raiseToDocPrId(docPr, highest); });
    return highest;
}

xmlNs* Drawing::docPrNamespace(xmlNode* root) {
    return root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::wp)) : nullptr;
}

void Drawing::raiseToHighestDocPrId(xmlNode* node, const xmlNs* wp, std::int64_t& highest) {
    if (wp && isDocPr(node, wp))
        raiseToDocPrId(node, highest);
}

} // namespace docx
