#ifndef DOVETEL_CORE_XML_PURIFIER_H
#define DOVETEL_CORE_XML_PURIFIER_H

// Strips markup that changes between saves without any change of content
// (renewed identifiers, attributes restating defaults, empty property
// elements) from a freshly parsed tree. Formats derive a purifier and
// register their rules in its constructor, at start-up; afterwards the rules
// are only read and purify may run on several documents at once.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_id.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace.h"
#include "core/xml/xml_fwd.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace xml {

class Purifier {
public:
    Purifier();
    virtual ~Purifier();

    // An absolute XPath 1.0 expression with the bindings of its prefixes;
    // every node it selects in the document is removed.
    void registerXPath(const std::string& expression, const std::vector<Namespace>& namespaces);
    // An element removed when it has neither children nor attributes.
    void registerEmptyElement(const NamespaceName& prefix, const ElementName& name);

    // A name whose namespace is matched by URI, as an XPath step with a
    // bound prefix matches it.
    struct QualifiedName {
        NamespaceHref uri;
        std::string name;
    };
    // The attribute removed from every element reached through this chain of
    // elements, outermost first: the nodes //a/b/c/@attribute selects.
    void registerAttributeAt(const std::vector<QualifiedName>& path, const QualifiedName& attribute);
    // The element removed where it has neither attributes nor child elements
    // and its parent is `parent`: the nodes //parent/element[not(@*)][not(*)]
    // selects. Both kinds are found in the walk of the attribute rules and
    // act as if selected before any attribute rule (paths before bare
    // elements), and only within the purified node.
    void registerBareElement(const QualifiedName& parent, const QualifiedName& element);

    // An attribute removed from every element, whatever its value.
    void registerAttributeValue(const AttributeId& attribute);
    void registerAttributeValue(const NamespaceName& prefix, const AttributeName& name);
    // An attribute removed from every element where it has this value.
    void registerAttributeValue(const NamespaceName& prefix, const AttributeName& name, const AttributeValue& value);
    // An attribute removed from this element, whatever its value.
    void registerAttributeValue(const ElementId& element, const AttributeId& attribute);
    void registerAttributeValue(const NamespaceName& elementPrefix, const ElementName& elementName,
                                const NamespaceName& attributePrefix, const AttributeName& attributeName);
    // An attribute removed from this element when it has this value.
    void registerAttributeValue(const ElementId& element, const AttributeId& attribute, const AttributeValue& value);
    void registerAttributeValue(const NamespaceName& elementPrefix, const ElementName& elementName,
                                const NamespaceName& attributePrefix, const AttributeName& attributeName,
                                const AttributeValue& value);

    // Applies the XPath rules (in registration order), then the attribute
    // rules (with the two kinds above) and removes registered empty
    // elements from the leaves up, each element after its subtree.
    // Pass the root element of a parsed part. A failure of the XPath step
    // is passed on and the later steps do not run.
    [[nodiscard]] qv::ECode purify(xmlNode* node) const;

private:
    // Absent: remove whatever the value; present: remove only on this value.
    typedef std::unordered_map<AttributeId, std::optional<AttributeValue>> AttributeRules;

    [[nodiscard]] qv::ECode purifyXPath(xmlNode* node) const;
    static void purifyProperties(const AttributeRules& rules, xmlNode* element);
    bool matchesPath(const xmlNode* element, const std::vector<QualifiedName>& path) const;
    bool isBareElement(const xmlNode* element) const;
    // Removes `done`, whose subtree is purified, when it is a registered
    // empty element, then does the same for each ancestor up to `start`
    // whose last child it was; answers the next node to walk down into, or
    // null after `start`.
    xmlNode* finishUpwards(xmlNode* done, const xmlNode* start) const;
    void removePathAttributes(xmlNode* element) const;
    // The attribute rules on one element.
    void purifyProperties(xmlNode* element) const;

    std::vector<std::pair<std::string, std::vector<Namespace>>> xpathRules;
    std::unordered_set<ElementId> emptyElementRules;
    // The local names of the element rules, to pass most elements by.
    std::vector<std::string> emptyElementNames;
    std::vector<std::string> attributeRuleElementNames;
    AttributeRules globalAttributeRules;
    std::unordered_map<ElementId, AttributeRules> elementAttributeRules;
    std::vector<std::pair<std::vector<QualifiedName>, QualifiedName>> pathAttributeRules;
    std::vector<std::pair<QualifiedName, QualifiedName>> bareElementRules;
};

} // namespace xml

#endif
