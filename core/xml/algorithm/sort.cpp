/*
 * Reorders libxml2 child and attribute lists by copying the node pointers into a vector, sorting
 * it, and rewriting the sibling links from it; nodes are neither created nor freed. The links are
 * touched only in the last step, after every lookup has succeeded, so a failed sort has nothing to
 * undo. Sorts by table first turn names into positions, through SpecifiedOrderCompare for children
 * and directly in the map for attributes. Children end in applyElementChildrenNewOrder, attributes
 * in relinkAttributes.
 */
#include "core/xml/algorithm/sort.h"

#include "core/error/qverror.h"
#include "core/xml/libxml2_private.h"

#include <algorithm>
#include <cassert>
#include <sstream>
#include <utility>

namespace xml {

namespace {

// The list must not be empty, since front() is read at once; both callers return early for an
// element without attributes. Unlike children, attributes have no last pointer on the element to
// update.
void relinkAttributes(xmlNode* element, const std::vector<xmlAttr*>& attributes) {
    element->properties = attributes.front();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        attributes[i]->prev = i > 0 ? attributes[i - 1] : nullptr;
        attributes[i]->next = i + 1 < attributes.size() ? attributes[i + 1] : nullptr;
    }
}

std::vector<xmlNode*> childrenOf(xmlNode* element) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = element->children; child; child = child->next)
        children.push_back(child);
    return children;
}

} // namespace

// The map is kept by reference and must outlive this object. The position of "*" is looked up once
// here, so a name that misses needs no further search for it.
SpecifiedOrderCompare::SpecifiedOrderCompare(const Sort::IndexMap& order, Compare::Policy policy)
    : order_(order), policy_(policy), anyIndex_(none) {
    const auto any = order.find(Sort::anyElementName);
    if (any != order.end())
        anyIndex_ = any->second;
}

// With the table {"pPr": 0, "w:r": 1, "*": 5}, pPr gets 0 under whatever prefix, r with prefix w
// gets 1, and r without a prefix gets 5. Text children take part too: libxml2 names them "text",
// so a table needs that key or "*" to place them.
unsigned long SpecifiedOrderCompare::getIndex(const xmlChar* name, const xmlNs* ns) const {
    std::string key = name ? reinterpret_cast<const char*>(name) : "";
    auto found = order_.find(key);
    if (found != order_.end())
        return found->second;
    if (ns && ns->prefix) {
        key.insert(0, ":");
        key.insert(0, reinterpret_cast<const char*>(ns->prefix));
        found = order_.find(key);
        if (found != order_.end())
            return found->second;
    }
    return anyIndex_;
}

qv::ECode Sort::elementChildren(xmlNode* const& element, Compare::Policy policy) {
    if (!element)
        return QV_FAIL(qv::null, nullptr);
    if (!detail::hasChildList(element))
        return qv::ok;
    std::vector<xmlNode*> children = childrenOf(element);
    std::stable_sort(children.begin(), children.end(), Compare(policy));
    applyElementChildrenNewOrder(element, children);
    return qv::ok;
}

qv::ECode Sort::elementAttributes(xmlNode* const& element, Compare::Policy policy) {
    if (!element)
        return QV_FAIL(qv::null, nullptr);
    // The type is tested first because properties has meaning only on elements; other kinds of
    // libxml2 node can be laid out differently.
    if (element->type != XML_ELEMENT_NODE || !element->properties)
        return qv::ok;
    std::vector<xmlAttr*> attributes;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        attributes.push_back(attribute);
    std::stable_sort(attributes.begin(), attributes.end(), Compare(policy));
    relinkAttributes(element, attributes);
    return qv::ok;
}

qv::ECode Sort::elementChildren(xmlNode* const& element, const IndexMap& order, Compare::Policy policy) {
    if (!element)
        return QV_FAIL(qv::null, nullptr);
    if (!detail::hasChildList(element))
        return qv::ok;
    const SpecifiedOrderCompare positions(order, policy);
    // Each child's position is looked up once.
    std::vector<std::pair<unsigned long, xmlNode*>> children;
    for (xmlNode* child = element->children; child; child = child->next) {
        const unsigned long index = positions.getIndex(child->name, child->ns);
        // none is the largest unsigned long, so a table that gives this value as a position is
        // refused as if the name were missing.
        if (index == SpecifiedOrderCompare::none) {
            std::ostringstream message;
            message << "the element is not found in the index map" << ": " << "ns" << " = "
                    << (child->ns && child->ns->prefix ? reinterpret_cast<const char*>(child->ns->prefix) : "")
                    << ", " << "pChild->name" << " = " << (child->name ? reinterpret_cast<const char*>(child->name) : "");
            return QV_FAIL(qv::notFound, message.str().c_str());
        }
        children.emplace_back(index, child);
    }
    // Position decides first; on a tie, keepOrder answers false both ways and the stable sort
    // leaves the pair as it stood. Children r, pPr, r at positions 2, 0, 2 come out as pPr, r, r,
    // and the two r are compared by content only under another policy.
    std::stable_sort(children.begin(), children.end(),
                     [policy](const std::pair<unsigned long, xmlNode*>& a, const std::pair<unsigned long, xmlNode*>& b) {
                         if (a.first != b.first)
                             return a.first < b.first;
                         return policy != Compare::keepOrder && Compare::compare(a.second, b.second, policy) < 0;
                     });
    std::vector<xmlNode*> sorted;
    sorted.reserve(children.size());
    for (const auto& child : children)
        sorted.push_back(child.second);
    applyElementChildrenNewOrder(element, sorted);
    return qv::ok;
}

qv::ECode Sort::elementAttributes(xmlNode* const& element, const IndexMap& order) {
    if (!element)
        return QV_FAIL(qv::null, nullptr);
    if (element->type != XML_ELEMENT_NODE || !element->properties)
        return qv::ok;
    std::vector<std::pair<unsigned long, xmlAttr*>> attributes;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        // The lookup uses the bare name, so attributes a:id and b:id share one position and stay
        // in their existing order; no content comparison separates them.
        const auto found = order.find(reinterpret_cast<const char*>(attribute->name));
        if (found == order.end()) {
            const std::string message =
                qv::withDetails("the attribute is not found in the index map",
                                {{"pAttribute->name", reinterpret_cast<const char*>(attribute->name)}});
            return QV_FAIL(qv::notFound, message.c_str());
        }
        attributes.emplace_back(found->second, attribute);
    }
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const std::pair<unsigned long, xmlAttr*>& a, const std::pair<unsigned long, xmlAttr*>& b) {
                         return a.first < b.first;
                     });
    std::vector<xmlAttr*> sorted;
    sorted.reserve(attributes.size());
    for (const auto& attribute : attributes)
        sorted.push_back(attribute.second);
    relinkAttributes(element, sorted);
    return qv::ok;
}

void Sort::applyElementChildrenNewOrder(xmlNode* const& element, const std::vector<xmlNode*>& children) {
    if (!element || children.empty())
        return;
    // This check walks the old links, so it has to come before they are overwritten.
    assert(children.size() == childrenOf(element).size() && "the list must hold exactly the element's children");
    element->children = children.front();
    element->last = children.back();
    for (std::size_t i = 0; i < children.size(); ++i) {
        assert(children[i]->parent == element && "the list must hold exactly the element's children");
        children[i]->prev = i > 0 ? children[i - 1] : nullptr;
        children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
    }
}

} // namespace xml
