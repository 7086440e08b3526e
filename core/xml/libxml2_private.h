#ifndef DOVETEL_CORE_XML_LIBXML2_PRIVATE_H
#define DOVETEL_CORE_XML_LIBXML2_PRIVATE_H

// Private to the XML layer: the one place where the typed character
// pointers reach libxml2, and small tree helpers shared by its sources.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"

#include <libxml/tree.h>

#include <set>
#include <vector>

namespace mem {
class MemoryManager;
} // namespace mem

namespace xml {
namespace lib {

inline xmlAttr* xmlNewNsProp(xmlNode* node, xmlNs* ns, const xmlChar* name, const AttributeValueChar* value) {
    return ::xmlNewNsProp(node, ns, name, reinterpret_cast<const xmlChar*>(value));
}

inline xmlNode* xmlCopyNode(xmlNode* node, int extended) { return ::xmlCopyNode(node, extended); }

// No content is passed: text given here would be parsed for references.
inline xmlNode* xmlNewDocNode(xmlDoc* doc, xmlNs* ns, const ElementNameChar* name) {
    return ::xmlNewDocNode(doc, ns, reinterpret_cast<const xmlChar*>(name), nullptr);
}

inline xmlNs* xmlSearchNsByHref(xmlDoc* doc, xmlNode* node, const xmlChar* href) {
    return ::xmlSearchNsByHref(doc, node, href);
}

inline xmlNs* xmlSearchNs(xmlDoc* doc, xmlNode* node, const xmlChar* prefix) {
    return ::xmlSearchNs(doc, node, prefix);
}

} // namespace lib

namespace detail {

// The value text of an attribute: the content of its first child, the
// empty text when it has none. Never null.
const xmlChar* attributeValueText(const xmlAttr* attribute);

// False for nodes whose children link is not a list of owned child nodes
// (entity references point at their declaration) or that are not nodes.
inline bool hasChildList(const xmlNode* node) {
    return node->children && node->type != XML_ENTITY_REF_NODE && node->type != XML_ATTRIBUTE_NODE &&
           node->type != XML_NAMESPACE_DECL;
}

// Frees the unlinked subtree of top leaf first. With a manager it checks
// cancellation before each node and answers false when it stopped. Every
// freed node is also erased from the set, when one is given.
bool freeLeavesFirst(xmlNode* top, const mem::MemoryManager* manager, std::set<xmlNode*>* set);

// Points every namespace reference in the subtree of top (top included) at
// a declaration on the root element of its scope, found by URI and added
// there when missing. Visits only the subtree. qv::unexpected when a declaration
// cannot be made. declaring, when given, gets the elements of the subtree
// other than the root that declare namespaces, in document order.
[[nodiscard]] qv::ECode pointAtRootDeclarations(xmlNode* top, xmlNode* root,
                                                std::vector<xmlNode*>* declaring = nullptr);
// Removes the declarations in the subtree of top that repeat one in scope,
// and declares what a reference out of scope needs. qv::systemError or qv::unexpected when the
// library fails; nothing to do for a node that is not an element.
[[nodiscard]] qv::ECode removeRedundantDeclarations(xmlNode* top);
// pointAtRootDeclarations, then removeRedundantDeclarations of the subtree.
// Where every declaration in the subtree repeats one on the root and no
// element between top and the root declares, the declarations are dropped
// here rather than by the library's walk: it would drop just those and
// leave every reference as it is.
[[nodiscard]] qv::ECode settleOnRootDeclarations(xmlNode* top, xmlNode* root);
// Drops the declarations of the elements (those of the subtree of top that
// declare, top included unless it is the root) when each repeats one on the
// root and nothing between top and the root declares; false, with nothing
// changed, otherwise.
bool dropRootRepeats(xmlNode* top, xmlNode* root, const std::vector<xmlNode*>& declaring);

// The topmost element above the node (the document's root element when the
// node is linked into its document), or the node itself.
xmlNode* scopeRoot(xmlNode* node);

} // namespace detail
} // namespace xml

#endif
