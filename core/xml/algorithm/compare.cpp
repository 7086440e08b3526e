#include "core/xml/algorithm/compare.h"

#include "core/xml/crc64.h"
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

// Feeds what Walk reads of a node, in an encoding where no two different
// inputs give one byte stream: each string ends with a zero byte or is
// marked missing.
class Hasher {
public:
    void node(const xmlNode* node) {
        byte(static_cast<unsigned char>(node->type));
        ns(node->ns);
        text(node->name);
        if (node->type == XML_TEXT_NODE)
            text(node->content);
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                byte('a');
                ns(attribute->ns);
                text(attribute->name);
                text(detail::attributeValueText(attribute));
            }
        }
    }
    // Opens and closes a node's child list.
    void open() { byte('('); }
    void close() { byte(')'); }
    std::uint64_t value() const { return crc_.checksum(); }

private:
    void byte(unsigned char value) { crc_.process_byte(value); }
    void text(const xmlChar* value) {
        if (!value) {
            byte(2);
            return;
        }
        byte(1);
        crc_.process_bytes(value, xmlStrlen(value) + 1);
    }
    void ns(const xmlNs* value) {
        if (!value) {
            byte(0);
            return;
        }
        byte(3);
        text(value->prefix);
        text(value->href);
    }

    math::Crc64 crc_;
};

} // namespace

std::uint64_t Compare::hash(xmlNode* node) {
    if (!node)
        return 0;
    Hasher hasher;
    // Depth first without recursion, in the order Walk reads the nodes.
    xmlNode* current = node;
    for (;;) {
        hasher.node(current);
        if (detail::hasChildList(current)) {
            hasher.open();
            current = current->children;
            continue;
        }
        while (current != node && !current->next) {
            current = current->parent;
            hasher.close();
        }
        if (current == node)
            break;
        current = current->next;
    }
    return hasher.value();
}

int Compare::compare(xmlNode* const& a, xmlNode* const& b, Policy) { return Walk().nodes(a, b); }

int Compare::compare(xmlAttr* const& a, xmlAttr* const& b, Policy) { return Walk().attributes(a, b); }

int Compare::compareChildren(xmlNode* const& a, xmlNode* const& b, Policy) { return Walk().children(a, b); }

int Compare::compareElementAttributes(xmlNode* const& a, xmlNode* const& b, Policy) {
    return Walk().elementAttributes(a, b);
}

} // namespace xml
