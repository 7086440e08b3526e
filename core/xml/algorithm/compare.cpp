#include "core/xml/algorithm/compare.h"

#include "core/xml/libxml2_private.h"

namespace xml {

namespace {

// Byte-wise on unsigned bytes; a missing string sorts first.
int compareText(const xmlChar* a, const xmlChar* b) { return xmlStrcmp(a, b); }

int compareNamespaces(const xmlNs* a, const xmlNs* b) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (const int result = compareText(a->prefix, b->prefix))
        return result;
    return compareText(a->href, b->href);
}

} // namespace

int Compare::compare(xmlNode* const& a, xmlNode* const& b, Policy policy) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // Different kinds order by kind, so the order stays a strict weak ordering.
    if (a->type != b->type)
        return a->type < b->type ? -1 : 1;
    if (const int result = compareNamespaces(a->ns, b->ns))
        return result;
    if (const int result = compareText(a->name, b->name))
        return result;
    if (a->type == XML_TEXT_NODE) {
        if (const int result = compareText(a->content, b->content))
            return result;
    }
    if (a->type == XML_ELEMENT_NODE) {
        if (const int result = compareElementAttributes(a, b, policy))
            return result;
    }
    return compareChildren(a, b, policy);
}

int Compare::compare(xmlAttr* const& a, xmlAttr* const& b, Policy) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (const int result = compareNamespaces(a->ns, b->ns))
        return result;
    if (const int result = compareText(a->name, b->name))
        return result;
    return compareText(detail::attributeValueText(a), detail::attributeValueText(b));
}

int Compare::compareChildren(xmlNode* const& a, xmlNode* const& b, Policy policy) {
    xmlNode* childA = a && detail::hasChildList(a) ? a->children : nullptr;
    xmlNode* childB = b && detail::hasChildList(b) ? b->children : nullptr;
    for (; childA && childB; childA = childA->next, childB = childB->next) {
        if (const int result = compare(childA, childB, policy))
            return result;
    }
    if (childA)
        return 1;
    if (childB)
        return -1;
    return 0;
}

int Compare::compareElementAttributes(xmlNode* const& a, xmlNode* const& b, Policy policy) {
    xmlAttr* attributeA = a && a->type == XML_ELEMENT_NODE ? a->properties : nullptr;
    xmlAttr* attributeB = b && b->type == XML_ELEMENT_NODE ? b->properties : nullptr;
    for (; attributeA && attributeB; attributeA = attributeA->next, attributeB = attributeB->next) {
        if (const int result = compare(attributeA, attributeB, policy))
            return result;
    }
    if (attributeA)
        return 1;
    if (attributeB)
        return -1;
    return 0;
}

} // namespace xml
