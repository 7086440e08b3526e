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

// One comparison of two trees. Their names nearly all refer to one or two
// declarations each, and the trees do not change while they are compared:
// the last pair of declarations compared is answered without reading their
// URIs again.
class Walk {
public:
    int nodes(xmlNode* a, xmlNode* b);
    int attributes(xmlAttr* a, xmlAttr* b);
    int children(xmlNode* a, xmlNode* b);
    int elementAttributes(xmlNode* a, xmlNode* b);

private:
    int namespaces(const xmlNs* a, const xmlNs* b);

    const xmlNs* lastA_ = nullptr;
    const xmlNs* lastB_ = nullptr;
    int lastResult_ = 0;
};

int Walk::namespaces(const xmlNs* a, const xmlNs* b) {
    if (a == b)
        return 0;
    if (a != lastA_ || b != lastB_) {
        lastA_ = a;
        lastB_ = b;
        lastResult_ = compareNamespaces(a, b);
    }
    return lastResult_;
}

int Walk::nodes(xmlNode* a, xmlNode* b) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // Different kinds order by kind, so the order stays a strict weak ordering.
    if (a->type != b->type)
        return a->type < b->type ? -1 : 1;
    if (const int result = namespaces(a->ns, b->ns))
        return result;
    if (const int result = compareText(a->name, b->name))
        return result;
    if (a->type == XML_TEXT_NODE) {
        if (const int result = compareText(a->content, b->content))
            return result;
    }
    if (a->type == XML_ELEMENT_NODE) {
        if (const int result = elementAttributes(a, b))
            return result;
    }
    return children(a, b);
}

int Walk::attributes(xmlAttr* a, xmlAttr* b) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (const int result = namespaces(a->ns, b->ns))
        return result;
    if (const int result = compareText(a->name, b->name))
        return result;
    return compareText(detail::attributeValueText(a), detail::attributeValueText(b));
}

int Walk::children(xmlNode* a, xmlNode* b) {
    xmlNode* childA = a && detail::hasChildList(a) ? a->children : nullptr;
    xmlNode* childB = b && detail::hasChildList(b) ? b->children : nullptr;
    for (; childA && childB; childA = childA->next, childB = childB->next) {
        if (const int result = nodes(childA, childB))
            return result;
    }
    if (childA)
        return 1;
    if (childB)
        return -1;
    return 0;
}

int Walk::elementAttributes(xmlNode* a, xmlNode* b) {
    xmlAttr* attributeA = a && a->type == XML_ELEMENT_NODE ? a->properties : nullptr;
    xmlAttr* attributeB = b && b->type == XML_ELEMENT_NODE ? b->properties : nullptr;
    for (; attributeA && attributeB; attributeA = attributeA->next, attributeB = attributeB->next) {
        if (const int result = attributes(attributeA, attributeB))
            return result;
    }
    if (attributeA)
        return 1;
    if (attributeB)
        return -1;
    return 0;
}

} // namespace

int Compare::compare(xmlNode* const& a, xmlNode* const& b, Policy) { return Walk().nodes(a, b); }

int Compare::compare(xmlAttr* const& a, xmlAttr* const& b, Policy) { return Walk().attributes(a, b); }

int Compare::compareChildren(xmlNode* const& a, xmlNode* const& b, Policy) { return Walk().children(a, b); }

int Compare::compareElementAttributes(xmlNode* const& a, xmlNode* const& b, Policy) {
    return Walk().elementAttributes(a, b);
}

} // namespace xml
