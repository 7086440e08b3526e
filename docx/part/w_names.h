#ifndef DOVETEL_DOCX_PART_W_NAMES_H
#define DOVETEL_DOCX_PART_W_NAMES_H

// Private to the content mixins: matching elements by local name and by the
// namespace bound at the root of the operation. Prefixes are canonical by
// the time content is worked on, so namespaces compare by prefix.

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"

#include <libxml/tree.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace docx {
namespace wnames {

inline bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

// An element with that local name, in any namespace.
inline bool isNamed(const xmlNode* node, const char* name) {
    return isElement(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

inline bool inNamespace(const xmlNode* node, const xmlNs* ns) {
    if (!isElement(node) || !node->ns || !ns)
        return false;
    return node->ns == ns || xmlStrEqual(node->ns->prefix, ns->prefix);
}

// An element with that local name in that namespace.
inline bool is(const xmlNode* node, const xmlNs* ns, const char* name) {
    return inNamespace(node, ns) && isNamed(node, name);
}

inline const xmlChar* bad(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The first child element in that namespace with that name, or null.
inline xmlNode* child(const xmlNode* parent, const xmlNs* ns, const char* name) {
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (is(node, ns, name))
            return node;
    return nullptr;
}

// The value of the attribute with that name in the namespace (by prefix),
// or null.
inline const xmlChar* attribute(const xmlNode* node, const xmlNs* ns, const char* name) {
    if (!isElement(node))
        return nullptr;
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0)
            continue;
        if (ns ? (attr->ns && (attr->ns == ns || xmlStrEqual(attr->ns->prefix, ns->prefix))) : !attr->ns)
            return attr->children && attr->children->content ? attr->children->content : bad("");
    }
    return nullptr;
}

inline xmlAttr* attributeNode(xmlNode* node, const xmlNs* ns, const char* name) {
    if (!isElement(node))
        return nullptr;
    for (xmlAttr* attr = node->properties; attr; attr = attr->next)
        if (std::strcmp(reinterpret_cast<const char*>(attr->name), name) == 0 && attr->ns && ns &&
            (attr->ns == ns || xmlStrEqual(attr->ns->prefix, ns->prefix)))
            return attr;
    return nullptr;
}

// A signed decimal 64-bit number: an optional sign, then digits, all of
// the text, in range.
inline bool parseDecimal(const xmlChar* value, std::int64_t& number) {
    if (!value || !*value)
        return false;
    const char* const text = reinterpret_cast<const char*>(value);
    if (std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno == ERANGE || end == text || *end != 0 || !std::isdigit(static_cast<unsigned char>(end[-1])))
        return false;
    number = parsed;
    return true;
}

// Positions of the names in a schema sequence; every name it does not
// list sorts after them, in input order.
inline xml::Sort::IndexMap schemaOrder(std::initializer_list<const char*> names) {
    xml::Sort::IndexMap order;
    unsigned long position = 0;
    for (const char* name : names)
        order.emplace(name, position++);
    order.emplace(xml::Sort::anyElementName, position);
    return order;
}

// Sorts the children of an element of that local name by the order;
// qv::unrecognized for an element of another name.
[[nodiscard]] inline qv::ECode sortChildren(xmlNode* element, const char* name, const xml::Sort::IndexMap& order) {
    if (!isNamed(element, name))
        return QV_FAIL(qv::unrecognized, nullptr);
    QV_TRY(xml::Sort::elementChildren(element, order, xml::Compare::keepOrder));
    return qv::ok;
}

} // namespace wnames
} // namespace docx

#endif
