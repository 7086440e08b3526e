/*
 * Strips registered markup from a libxml2 tree in place. The register functions fill rule tables,
 * which purify reads in two stages: the XPath rules over the whole document, then one walk without
 * recursion from the given node. On the way down the walk applies the path attribute, bare element
 * and attribute value rules; on the way up finishUpwards judges empty elements and picks the next
 * node. Empty element and attribute value rules are keyed by prefix, so the tree must use the
 * registered prefixes, while path and bare element rules compare URIs.
 */
#include "core/xml/purifier.h"

#include "core/error/qverror.h"
#include "core/xml/libxml2_private.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node_free_bucket.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>

namespace xml {

namespace {

// Uses the prefix as written in the tree; an element in no namespace or in a default one gets nil.
ElementId identity(const xmlNode* node) {
    return ElementId(node->ns ? node->ns->prefix : nullptr, node->name);
}

// Kinds that can be cut out of a tree. The document node, namespace nodes
// (copies owned by the result) and the nodes that hold the purified node
// itself are never removed.
bool removable(const xmlNode* node, const xmlNode* start) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        break;
    default:
        return false;
    }
    // Climbs from the start node to the document: cutting out any node met on the way would take
    // the start node with it.
    for (const xmlNode* inner = start; inner; inner = inner->parent) {
        if (inner == node)
            return false;
    }
    return true;
}

// A node without a namespace never matches, not even a rule whose uri is nil.
bool named(const xmlChar* localName, const xmlNs* ns, const Purifier::QualifiedName& name) {
    return ns && ns->href && xmlStrEqual(localName, BAD_CAST name.name.c_str()) && xmlStrEqual(ns->href, name.uri);
}

// A cheap first test before the names are hashed.
bool namedAsAny(const xmlChar* name, const std::vector<std::string>& names) {
    for (const std::string& candidate : names)
        if (xmlStrEqual(name, BAD_CAST candidate.c_str()))
            return true;
    return false;
}

// Rules that differ only in prefix share one entry: a:x and b:x add "x" once, which keeps the
// linear scan in namedAsAny short.
void addName(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

bool hasChildElement(const xmlNode* node) {
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

} // namespace

Purifier::Purifier() = default;
Purifier::~Purifier() = default;

void Purifier::registerXPath(const std::string& expression, const std::vector<Namespace>& namespaces) {
    xpathRules.emplace_back(expression, namespaces);
}

void Purifier::registerEmptyElement(const NamespaceName& prefix, const ElementName& name) {
    // Both tables must be filled: finishUpwards looks in the set only after the local name is
    // found in the list.
    emptyElementRules.insert(ElementId(prefix, name));
    addName(emptyElementNames, name.text());
}

void Purifier::registerAttributeAt(const std::vector<QualifiedName>& path, const QualifiedName& attribute) {
    pathAttributeRules.emplace_back(path, attribute);
}

void Purifier::registerBareElement(const QualifiedName& parent, const QualifiedName& element) {
    bareElementRules.emplace_back(parent, element);
}

void Purifier::registerAttributeValue(const AttributeId& attribute) {
    // There is one entry per attribute, so the last registration wins: this call widens an earlier
    // rule for a single value, and a later call with a value narrows it again.
    globalAttributeRules[attribute] = std::nullopt;
}

void Purifier::registerAttributeValue(const NamespaceName& prefix, const AttributeName& name) {
    registerAttributeValue(AttributeId(prefix, name));
}

void Purifier::registerAttributeValue(const NamespaceName& prefix, const AttributeName& name,
                                      const AttributeValue& value) {
    globalAttributeRules[AttributeId(prefix, name)] = value;
}

void Purifier::registerAttributeValue(const ElementId& element, const AttributeId& attribute) {
    // The first rule for an element creates its inner table; the name added below is what lets
    // purifyProperties reach that table.
    elementAttributeRules[element][attribute] = std::nullopt;
    addName(attributeRuleElementNames, element.elementName().text());
}

void Purifier::registerAttributeValue(const NamespaceName& elementPrefix, const ElementName& elementName,
                                      const NamespaceName& attributePrefix, const AttributeName& attributeName) {
    registerAttributeValue(ElementId(elementPrefix, elementName), AttributeId(attributePrefix, attributeName));
}

void Purifier::registerAttributeValue(const ElementId& element, const AttributeId& attribute,
                                      const AttributeValue& value) {
    elementAttributeRules[element][attribute] = value;
    addName(attributeRuleElementNames, element.elementName().text());
}

void Purifier::registerAttributeValue(const NamespaceName& elementPrefix, const ElementName& elementName,
                                      const NamespaceName& attributePrefix, const AttributeName& attributeName,
                                      const AttributeValue& value) {
    registerAttributeValue(ElementId(elementPrefix, elementName), AttributeId(attributePrefix, attributeName), value);
}

qv::ECode Purifier::purify(xmlNode* node) const {
    if (!node)
        return QV_FAIL(qv::null, "no node to purify");

    if (!xpathRules.empty())
        QV_TRY(purifyXPath(node));

    // One walk: the attribute rules on the way down, the registered empty
    // elements on the way up, so that an element is judged after its
    // children, and a parent they leave empty is removed as well.
    const bool attributes = !globalAttributeRules.empty() || !elementAttributeRules.empty() ||
                            !pathAttributeRules.empty() || !bareElementRules.empty();
    if (!attributes && emptyElementRules.empty())
        return qv::ok;
    xmlNode* current = node;
    while (current) {
        if (attributes && current->type == XML_ELEMENT_NODE) {
            if (current->properties && !pathAttributeRules.empty())
                removePathAttributes(current);
            // Tested after the path rules and before the value rules, so an attribute removed by
            // path can make an element bare, but one removed by value cannot. The start node is
            // exempt.
            if (current != node && isBareElement(current)) {
                xmlNode* const next = current->next;
                xmlNode* const parent = current->parent;
                xmlUnlinkNode(current);
                xmlFreeNode(current);
                // Both pointers were read before the free. With no sibling left, the parent's
                // subtree is done, so the parent is judged next.
                current = next ? next : finishUpwards(parent, node);
                continue;
            }
            if (current->properties)
                purifyProperties(current);
        }
        // With e and p registered as empty and a="0" as a value rule, <p><e a="0"/></p> loses the
        // attribute going down, then e, then p, which e's removal left empty.
        current = detail::hasChildList(current) ? current->children : finishUpwards(current, node);
    }
    return qv::ok;
}

xmlNode* Purifier::finishUpwards(xmlNode* done, const xmlNode* start) const {
    while (done) {
        xmlNode* const next = done->next;
        xmlNode* const parent = done->parent;
        // Taken before the node may be freed. The start node can be removed here like any other,
        // but its siblings and ancestors are never visited.
        const bool top = done == start;
        const bool hasAttributes = done->type == XML_ELEMENT_NODE && done->properties;
        if (!detail::hasChildList(done) && !hasAttributes && namedAsAny(done->name, emptyElementNames) &&
            emptyElementRules.count(identity(done))) {
            xmlUnlinkNode(done);
            xmlFreeNode(done);
        }
        if (top)
            return nullptr;
        if (next)
            return next;
        // Reached only from a last child, so everything below the parent has already been handled.
        done = parent;
    }
    return nullptr;
}

qv::ECode Purifier::purifyXPath(xmlNode* node) const {
    // Matched nodes are unlinked at once, so later rules search a smaller
    // tree, and freed together when the step ends.
    const XmlNodeFreeBucketSPtr bucket = XmlNodeFreeBucket::create();
    // A context serves one rule, so prefixes bound for one expression do not carry over to the
    // next. A failure leaves the removals of earlier rules in place.
    for (const auto& rule : xpathRules) {
        xmlXPathContext* context = xmlXPathNewContext(node->doc);
        if (!context)
            return QV_FAIL(qv::null, "the XML library made no XPath context");
        for (const Namespace& binding : rule.second) {
            // A nil prefix converts to null, which libxml2 refuses with -1, so it ends the step
            // with systemError.
            const int result = xmlXPathRegisterNs(context, binding.namespaceName(), binding.namespaceHref());
            if (result != 0) {
                xmlXPathFreeContext(context);
                return QV_FAIL(result < 0 ? qv::systemError : qv::unexpected, nullptr);
            }
        }
        xmlXPathObject* found = xmlXPathEvalExpression(BAD_CAST rule.first.c_str(), context);
        if (found && found->type == XPATH_NODESET && found->nodesetval) {
            const xmlNodeSet* set = found->nodesetval;
            for (int i = 0; i < set->nodeNr; ++i) {
                // The bucket defers freeing because the set may also hold descendants of a matched
                // node, and both this loop and xmlXPathFreeObject still read them.
                if (removable(set->nodeTab[i], node))
                    bucket->insert(set->nodeTab[i]);
            }
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
    }
    return qv::ok;
}

bool Purifier::matchesPath(const xmlNode* element, const std::vector<QualifiedName>& path) const {
    // Compares from the innermost step outwards: for the path a, b, c the element must be c, its
    // parent b and its grandparent a. What lies above a is not looked at, and an empty path
    // matches every element.
    for (auto step = path.rbegin(); step != path.rend(); ++step, element = element->parent) {
        if (!element || element->type != XML_ELEMENT_NODE || !named(element->name, element->ns, *step))
            return false;
    }
    return true;
}

bool Purifier::isBareElement(const xmlNode* element) const {
    const xmlNode* const parent = element->parent;
    // Namespace declarations are kept in nsDef, not in properties, so they do not count as
    // attributes here.
    if (element->properties || !parent || parent->type != XML_ELEMENT_NODE)
        return false;
    for (const auto& rule : bareElementRules)
        if (named(element->name, element->ns, rule.second) && named(parent->name, parent->ns, rule.first))
            return !hasChildElement(element);
    return false;
}

void Purifier::removePathAttributes(xmlNode* element) const {
    for (const auto& rule : pathAttributeRules) {
        if (!matchesPath(element, rule.first))
            continue;
        for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
            if (named(attribute->name, attribute->ns, rule.second)) {
                xmlRemoveProp(attribute);
                // Needed because the attribute has just been freed and the loop would read its
                // next pointer. Nothing is missed, as attribute names are unique by URI and local
                // name within an element.
                break;
            }
    }
}

void Purifier::purifyProperties(xmlNode* element) const {
    // An attribute that a global rule spares for its value can still fall to the element's own
    // rule.
    purifyProperties(globalAttributeRules, element);
    if (!namedAsAny(element->name, attributeRuleElementNames))
        return;
    const auto rules = elementAttributeRules.find(identity(element));
    if (rules != elementAttributeRules.end())
        purifyProperties(rules->second, element);
}

void Purifier::purifyProperties(const AttributeRules& rules, xmlNode* element) {
    // Walks the rules, not the attribute list, and looks each attribute up afresh, so a removal
    // cannot upset the iteration.
    for (const auto& rule : rules) {
        xmlAttr* attribute = XmlElement::getAttribute(element, rule.first);
        if (!attribute)
            continue;
        if (rule.second && rule.second->text() != reinterpret_cast<const char*>(detail::attributeValueText(attribute)))
            continue;
        xmlRemoveProp(attribute);
    }
}

} // namespace xml
