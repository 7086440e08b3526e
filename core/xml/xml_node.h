#ifndef DOVETEL_CORE_XML_XML_NODE_H
#define DOVETEL_CORE_XML_XML_NODE_H

// Static helpers on nodes of any kind: finding and adding children,
// namespace declarations, copies between trees, the subtree checksum and
// serialisation of one node.

#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_doc.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace xml {

class XmlNode {
public:
    enum NewChildPosition {
        first = 0,
        last = 1,
    };

    enum FormatType {
        compact = 1,
        indented = 2,
    };

    // Equality tests of XML merge objects, counted process-wide: equal
    // checksums confirmed by a full comparison, equal checksums of
    // different trees, and tests settled by different checksums.
    static std::atomic<unsigned long long> gChecksumEqual;
    static std::atomic<unsigned long long> gChecksumCollision;
    static std::atomic<unsigned long long> gChecksumUnequal;

    // The first child element with that prefix and local name, or null.
    static xmlNode* getNamedChild(xmlNode* const& node, const NamespaceName& prefix, const ElementName& name);
    // Appends every child with that local name, of any namespace and kind.
    static void getNamedChildren(xmlNode* const& node, const xmlChar* name, std::vector<xmlNode*>& children);
    // The nearest ancestor (from the parent up) in exactly that declaration
    // with that local name, or null.
    static xmlNode* getNamedAncestor(xmlNode* const& node, xmlNs* ns, const xmlChar* name);
    // The first child element with the declaration's prefix and that name;
    // when there is none, a new one inserted at the position (appended to a
    // parent without children). Null when it cannot be made or inserted.
    static xmlNode* getOrAddNamedChild(xmlNode* const& parent, const xmlChar* name, xmlNs* ns,
                                       NewChildPosition position);
    // Inserts the child before the parent's first child, or appends it;
    // the node now in the tree, or null on failure.
    static xmlNode* addFirstChild(xmlNode* const& parent, xmlNode* const& child);
    // Puts a new element with that namespace and name where the node was
    // and moves the node into it; the new element, or null on failure.
    static xmlNode* wrapNode(xmlNode* const& node, xmlNs* ns, const xmlChar* name);
    // True when the node or one of its ancestors is in the set.
    static bool nodeInSubtrees(xmlNode* const& node, const std::set<xmlNode*>& roots);

    // The declaration in scope at the node for the prefix (nil: the default
    // namespace) or for the URI; null when none.
    static xmlNs* searchNamespace(xmlNode* const& node, const NamespaceName& prefix);
    static xmlNs* searchNamespace(xmlNode* const& node, const NamespaceHref& href);
    // A declaration in scope, searched by URI for the nil prefix and by
    // prefix otherwise; when none is found, a new one on the node. qv::null when
    // it cannot be made.
    [[nodiscard]] static qv::ECode getOrAddNamespace(xmlNode* const& node, const NamespaceName& prefix,
                                                     const NamespaceHref& href, xmlNs*& ns);

    // Reconciles namespace declarations: every namespace used in the tree of
    // the node's document is referred to through a declaration on the root
    // element (added there when missing), then declarations of the node's
    // subtree that repeat one in scope are removed. qv::null for a null node, qv::unexpected
    // or qv::systemError when the library fails.
    [[nodiscard]] static qv::ECode promoteNamespaces(xmlNode* node);
    // promoteNamespaces of a root as the parser left it, every reference
    // then naming a declaration in scope, given the elements below it that
    // declare namespaces in document order (XmlDoc::parse gives them): only
    // their subtrees are walked, elsewhere every reference already names a
    // declaration on the root.
    [[nodiscard]] static qv::ECode promoteParsedNamespaces(xmlNode* root, const std::vector<xmlNode*>& declaring);

    // Deep copy of the node into the parent's document, appended to the
    // parent, with the copy's namespaces reconciled against the root
    // element. Only the copied subtree is visited, so copying k subtrees
    // does not cost k walks over the whole target. copy is the node now
    // under the parent. qv::null, qv::systemError, qv::unexpected.
    [[nodiscard]] static qv::ECode cloneNode(xmlNode* node, xmlNode* parent, xmlNode*& copy,
                                             xmlDOMWrapCtxt* context = nullptr);
    [[nodiscard]] static qv::ECode cloneNode(xmlNode* node, xmlNode* parent, xmlDOMWrapCtxt* context = nullptr);
    // Deep copy of the node into the document, linked nowhere. qv::null, qv::systemError, qv::unexpected.
    [[nodiscard]] static qv::ECode cloneNodeUnlinked(xmlNode* node, const XmlDocSPtr& doc, xmlNode*& copy,
                                                     xmlDOMWrapCtxt* context = nullptr);
    // Recursive copy belonging to no document; qv::null when none is made.
    [[nodiscard]] static qv::ECode lazyCopy(xmlNode* node, xmlNode*& copy);

    // CRC-64 (ECMA-182) of the subtree over namespace prefixes, attribute
    // prefixes, names and values, children and text, each followed by a
    // zero byte. Element names, URIs and node kinds are not fed, so equal
    // checksums must be confirmed by a deep comparison. qv::null for a null node.
    [[nodiscard]] static qv::ECode getChecksum(xmlNode* const& node, unsigned long long& checksum);

    // The node's markup at the indentation level; qv::invalidArgument for an unknown
    // FormatType (out unchanged), qv::invalidDataFormat when the library fails.
    [[nodiscard]] static qv::ECode dump(xmlNode* const& node, FormatType format, int level, std::string& out);
};

inline std::atomic<unsigned long long> XmlNode::gChecksumEqual{0};
inline std::atomic<unsigned long long> XmlNode::gChecksumCollision{0};
inline std::atomic<unsigned long long> XmlNode::gChecksumUnequal{0};

} // namespace xml

#endif
