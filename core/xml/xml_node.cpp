/*
 * Frees, searches, edits, copies, checksums and dumps libxml2 trees, and settles their namespaces.
 * Settling has two stages: pointAtRootDeclarations aims the uses in a subtree at declarations on
 * the topmost element, then dropRootRepeats frees lower declarations that only repeat those, or
 * libxml2's reconciliation takes over. The order matters, because freeing a declaration still in
 * use leaves a dangling pointer. Linked copies go through both stages, unlinked ones through
 * reconciliation alone.
 */
#include "core/xml/xml_node.h"

#include "core/error/qverror.h"
#include "core/memory/memory_manager.h"
#include "core/xml/crc64.h"
#include "core/xml/libxml2_private.h"
#include "core/xml/xml_element.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace xml {

namespace detail {

const xmlChar* attributeValueText(const xmlAttr* attribute) {
    static const xmlChar empty[] = {0};
    if (attribute && attribute->children && attribute->children->content)
        return attribute->children->content;
    // An attribute without content and a null one both read as empty text. The array is shared, so
    // it must not be freed.
    return empty;
}

// Goes down first children to a leaf, frees it and returns to the parent, whose first child is
// then the next sibling: a(b(c), d) is freed as c, b, d, a. When canceled, the nodes left are
// still linked under top. top itself is not unlinked, so it must hang in no tree.
bool freeLeavesFirst(xmlNode* top, const mem::MemoryManager* manager, std::set<xmlNode*>* set) {
    xmlNode* current = top;
    for (;;) {
        if (manager && manager->isCanceled())
            return false;
        while (hasChildList(current))
            current = current->children;
        xmlNode* parent = current == top ? nullptr : current->parent;
        if (current != top)
            xmlUnlinkNode(current);
        if (set)
            set->erase(current);
        xmlFreeNode(current);
        if (!parent)
            return true;
        current = parent;
    }
}

// Climbs through element parents, so the document node or a detached top ends it. A node without
// an element parent is its own answer; null is not accepted.
xmlNode* scopeRoot(xmlNode* node) {
    xmlNode* top = node;
    while (top->parent && top->parent->type == XML_ELEMENT_NODE)
        top = top->parent;
    return top;
}

namespace {

// A prefix not bound in scope at the root: the old prefix ("default" for
// none), then the same with a counter, as libxml2's reconciliation does.
xmlNs* declareOnRoot(xmlNode* root, const xmlNs* old) {
    const char* base = old->prefix ? reinterpret_cast<const char*>(old->prefix) : "default";
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%.20s", base);
    // If a is bound in scope, a1, a2 and so on are tried up to a1000, then the result is null.
    // Cutting the base to 20 bytes leaves room for the counter in the buffer.
    for (int counter = 1; xmlSearchNs(root->doc, root, BAD_CAST prefix); ++counter) {
        if (counter > 1000)
            return nullptr;
        std::snprintf(prefix, sizeof prefix, "%.20s%d", base, counter);
    }
    // The new declaration has a prefix even when the old one had none, so attributes can use it
    // and elements without a namespace are not drawn into it.
    return xmlNewNs(root, old->href, BAD_CAST prefix);
}

// The declaration on the root that stands for old: one of the same prefix
// and URI first, else the first of the URI (with a prefix, for attributes).
xmlNs* rootDeclaration(xmlNode* root, xmlNs* old, bool forAttribute) {
    // libxml2 keeps the declaration of the xml prefix on the document, not on an element, so a
    // node from another document needs the one of its new document.
    if (xmlStrEqual(old->href, XML_XML_NAMESPACE))
        return root->doc ? xmlSearchNs(root->doc, root, BAD_CAST "xml") : old;
    // If the root declares b and then a for urn:1, a use of a gets a, and a use of c gets b. If it
    // declares urn:1 without a prefix only, an element takes that, but an attribute gets a new
    // declaration, since unprefixed attributes are in no namespace.
    xmlNs* byHref = nullptr;
    for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
        if (!xmlStrEqual(ns->href, old->href) || (forAttribute && !ns->prefix))
            continue;
        if (xmlStrEqual(ns->prefix, old->prefix))
            return ns;
        if (!byHref)
            byHref = ns;
    }
    return byHref ? byHref : declareOnRoot(root, old);
}

} // namespace

// Frees nothing, so the old declarations stay usable as cache keys. declaring receives, in
// document order, the elements other than root that make declarations. On a failure the nodes
// already walked keep their new references.
qv::ECode pointAtRootDeclarations(xmlNode* top, xmlNode* root, std::vector<xmlNode*>* declaring) {
    if (!root || root->type != XML_ELEMENT_NODE)
        return qv::ok;
    // Each declaration is looked up once per role; the last one answered
    // first, as neighbours mostly share their namespace.
    std::unordered_map<const xmlNs*, xmlNs*> forElements;
    // Kept apart because an unprefixed declaration serves elements but not attributes, so one old
    // declaration can have two answers.
    std::unordered_map<const xmlNs*, xmlNs*> forAttributes;
    std::pair<const xmlNs*, xmlNs*> lastElement(nullptr, nullptr);
    std::pair<const xmlNs*, xmlNs*> lastAttribute(nullptr, nullptr);
    auto resolve = [root](std::unordered_map<const xmlNs*, xmlNs*>& cache, std::pair<const xmlNs*, xmlNs*>& last,
                          xmlNs* old, bool forAttribute) {
        if (old == last.first)
            return last.second;
        xmlNs* const ns = [&] {
            auto found = cache.find(old);
            if (found != cache.end())
                return found->second;
            xmlNs* declared = rootDeclaration(root, old, forAttribute);
            if (declared)
                cache.emplace(old, declared);
            return declared;
        }();
        if (ns)
            last = {old, ns};
        return ns;
    };
    for (xmlNode* node = top; node; node = XmlElement::nextDocElement(node, top)) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (declaring && node->nsDef && node != root)
            declaring->push_back(node);
        if (node->ns) {
            xmlNs* ns = resolve(forElements, lastElement, node->ns, false);
            if (!ns)
                return QV_FAIL(qv::unexpected, nullptr);
            node->ns = ns;
        }
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            if (!attribute->ns)
                continue;
            xmlNs* ns = resolve(forAttributes, lastAttribute, attribute->ns, true);
            if (!ns)
                return QV_FAIL(qv::unexpected, nullptr);
            attribute->ns = ns;
        }
    }
    return qv::ok;
}

namespace {

// Whether the root declares that prefix for that URI.
bool declaredOnRoot(const xmlNode* root, const xmlNs* ns) {
    // The first declaration of the prefix decides: with a bound to urn:2 on the root, a for urn:1
    // is no repeat. Two missing prefixes count as equal.
    for (const xmlNs* own = root->nsDef; own; own = own->next)
        if (xmlStrEqual(own->prefix, ns->prefix))
            return xmlStrEqual(own->href, ns->href);
    return false;
}

} // namespace

// Frees the declarations of all listed elements or, when it returns false, of none. Uses must
// already point at the root, as pointAtRootDeclarations leaves them, since the old declarations
// are gone afterwards.
bool dropRootRepeats(xmlNode* top, xmlNode* root, const std::vector<xmlNode*>& declaring) {
    // An element in between could rebind a prefix. With a as urn:1 on the root, urn:2 in the
    // middle and urn:1 on top, dropping the last would make a mean urn:2 once the tree is written
    // out.
    if (top != root)
        for (const xmlNode* above = top->parent; above && above != root; above = above->parent)
            if (above->type != XML_ELEMENT_NODE || above->nsDef)
                return false;
    for (const xmlNode* node : declaring)
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
            if (!declaredOnRoot(root, ns))
                return false;
    for (xmlNode* node : declaring) {
        xmlFreeNsList(node->nsDef);
        node->nsDef = nullptr;
    }
    return true;
}

// When dropRootRepeats succeeds, libxml2's own pass is saved. Otherwise, say when a lower element
// binds a prefix the root does not declare, reconciliation decides which declarations go.
qv::ECode settleOnRootDeclarations(xmlNode* top, xmlNode* root) {
    std::vector<xmlNode*> declaring;
    QV_TRY(pointAtRootDeclarations(top, root, &declaring));
    if (top->type == XML_ELEMENT_NODE && root && root->type == XML_ELEMENT_NODE && dropRootRepeats(top, root, declaring))
        return qv::ok;
    QV_TRY(removeRedundantDeclarations(top));
    return qv::ok;
}

qv::ECode removeRedundantDeclarations(xmlNode* top) {
    if (top->type != XML_ELEMENT_NODE)
        return qv::ok;
    // libxml2's XML_DOM_RECONNS_REMOVEREDUND, not in its public headers.
    const int removeRedundant = 1;
    // This can also add declarations: a use with nothing matching in scope gets one, which
    // cloneNodeUnlinked relies on.
    const int result = xmlDOMWrapReconcileNamespaces(nullptr, top, removeRedundant);
    if (result < 0)
        return QV_FAIL(qv::systemError, nullptr);
    if (result > 0)
        return QV_FAIL(qv::unexpected, nullptr);
    return qv::ok;
}

} // namespace detail

namespace {

// The zero byte marks the end of a field; without it ab then c would feed the same bytes as a then
// bc. Null text feeds the marker alone, as empty text does.
void feed(math::Crc64& crc, const xmlChar* text) {
    static const unsigned char zero = 0;
    if (text)
        crc.process_bytes(text, std::strlen(reinterpret_cast<const char*>(text)));
    crc.process_bytes(&zero, 1);
}

// Prefix and attributes, fed when the walk enters a node.
void feedOpening(math::Crc64& crc, const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (node->ns && node->ns->prefix)
        feed(crc, node->ns->prefix);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (attribute->ns && attribute->ns->prefix)
            feed(crc, attribute->ns->prefix);
        feed(crc, attribute->name);
        feed(crc, detail::attributeValueText(attribute));
    }
}

// Content, fed when the walk leaves a node (after its children).
void feedClosing(math::Crc64& crc, const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE && node->content)
        feed(crc, node->content);
}

} // namespace

xmlNode* XmlNode::getNamedChild(xmlNode* const& node, const NamespaceName& prefix, const ElementName& name) {
    if (!node || !detail::hasChildList(node))
        return nullptr;
    for (xmlNode* child = node->children; child; child = child->next) {
        if (XmlElement::isElement(child, prefix, name))
            return child;
    }
    return nullptr;
}

void XmlNode::getNamedChildren(xmlNode* const& node, const xmlChar* name, std::vector<xmlNode*>& children) {
    if (!node || !detail::hasChildList(node))
        return;
    for (xmlNode* child = node->children; child; child = child->next) {
        // Matches are appended to what children already holds, and the namespace is not compared.
        if (xmlStrEqual(child->name, name))
            children.push_back(child);
    }
}

// The node itself is not considered. ns is compared by address, so an ancestor using an equal
// declaration made elsewhere is passed over.
xmlNode* XmlNode::getNamedAncestor(xmlNode* const& node, xmlNs* ns, const xmlChar* name) {
    if (!node)
        return nullptr;
    for (xmlNode* ancestor = node->parent; ancestor && ancestor->type == XML_ELEMENT_NODE;
         ancestor = ancestor->parent) {
        if (ancestor->ns == ns && xmlStrEqual(ancestor->name, name))
            return ancestor;
    }
    return nullptr;
}

xmlNode* XmlNode::getOrAddNamedChild(xmlNode* const& parent, const xmlChar* name, xmlNs* ns,
                                     NewChildPosition position) {
    if (!parent || !name)
        return nullptr;
    const NamespaceName prefix(ns);
    const ElementName elementName(name);
    // An existing child is returned wherever it stands; position matters for a new one only.
    if (xmlNode* child = getNamedChild(parent, prefix, elementName))
        return child;
    xmlNode* child = lib::xmlNewDocNode(parent->doc, ns, elementName);
    if (!child)
        return nullptr;
    // xmlAddPrevSibling needs a sibling to stand before, so an empty parent takes the append route
    // for either position.
    xmlNode* added = position == first && parent->children ? xmlAddPrevSibling(parent->children, child)
                                                           : xmlAddChild(parent, child);
    if (!added) {
        xmlFreeNode(child);
        return nullptr;
    }
    return added;
}

xmlNode* XmlNode::addFirstChild(xmlNode* const& parent, xmlNode* const& child) {
    if (!parent || !child)
        return nullptr;
    // A text child can be merged into a neighbouring text node and freed, so callers should go on
    // with the returned pointer, not with child.
    return parent->children ? xmlAddPrevSibling(parent->children, child) : xmlAddChild(parent, child);
}

// The new element takes the node's place and the node goes under it: p(a, n, b) becomes p(a, w(n),
// b). A parent is required because the swap happens in its child list.
xmlNode* XmlNode::wrapNode(xmlNode* const& node, xmlNs* ns, const xmlChar* name) {
    if (!node || !name || !node->parent)
        return nullptr;
    xmlNode* wrapper = lib::xmlNewDocNode(node->doc, ns, ElementName(name));
    if (!wrapper)
        return nullptr;
    if (!xmlReplaceNode(node, wrapper)) {
        xmlFreeNode(wrapper);
        return nullptr;
    }
    if (!xmlAddChild(wrapper, node)) {
        // Put the node back where it was.
        xmlReplaceNode(wrapper, node);
        xmlFreeNode(wrapper);
        return nullptr;
    }
    return wrapper;
}

bool XmlNode::nodeInSubtrees(xmlNode* const& node, const std::set<xmlNode*>& roots) {
    // The node itself is tested too, so a root counts as lying in its own subtree.
    for (xmlNode* current = node; current; current = current->parent) {
        if (roots.count(current))
            return true;
    }
    return false;
}

xmlNs* XmlNode::searchNamespace(xmlNode* const& node, const NamespaceName& prefix) {
    if (!node)
        return nullptr;
    return lib::xmlSearchNs(node->doc, node, prefix);
}

xmlNs* XmlNode::searchNamespace(xmlNode* const& node, const NamespaceHref& href) {
    if (!node)
        return nullptr;
    return lib::xmlSearchNsByHref(node->doc, node, href);
}

qv::ECode XmlNode::getOrAddNamespace(xmlNode* const& node, const NamespaceName& prefix, const NamespaceHref& href,
                                     xmlNs*& ns) {
    if (!node)
        return QV_FAIL(qv::null, "no node to find or add a namespace on");
    // Without a prefix, a declaration of the URI under another prefix will do; with one, the
    // lookup goes by prefix. A new declaration is made on the node itself, not on its root.
    ns = prefix.isNil() ? searchNamespace(node, href) : searchNamespace(node, prefix);
    if (!ns)
        ns = xmlNewNs(node, href, prefix);
    if (!ns)
        return QV_FAIL(qv::null, "the XML library made no namespace declaration");
    return qv::ok;
}

qv::ECode XmlNode::promoteNamespaces(xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no node to promote namespaces from");
    xmlNode* root = detail::scopeRoot(node);
    if (node == root) {
        QV_TRY(detail::settleOnRootDeclarations(root, root));
        return qv::ok;
    }
    // Uses in the whole tree are repointed, but redundant declarations are cleared only in the
    // node's subtree.
    QV_TRY(detail::pointAtRootDeclarations(root, root));
    QV_TRY(detail::removeRedundantDeclarations(node));
    return qv::ok;
}

// declaring must be in document order, since only the last walked element is remembered, and must
// not hold the root, whose declarations would be freed too. For a, b inside a, then c, walks start
// at a and c.
qv::ECode XmlNode::promoteParsedNamespaces(xmlNode* root, const std::vector<xmlNode*>& declaring) {
    if (!root)
        return QV_FAIL(qv::null, "no node to promote namespaces from");
    if (declaring.empty())
        return qv::ok;
    // A declaring element inside the subtree of one before it was walked with it.
    xmlNode* walked = nullptr;
    for (xmlNode* top : declaring) {
        bool inside = false;
        for (const xmlNode* above = top->parent; walked && above && above != root && !inside; above = above->parent)
            inside = above == walked;
        if (inside)
            continue;
        QV_TRY(detail::pointAtRootDeclarations(top, root));
        walked = top;
    }
    if (!detail::dropRootRepeats(root, root, declaring))
        QV_TRY(detail::removeRedundantDeclarations(root));
    return qv::ok;
}

namespace {

// The library's DOM-wrap cloning copies elements of a document; other
// kinds of nodes, and nodes of no document, get its plain deep copy into
// the target document (they carry their own declarations).
qv::ECode copyInto(xmlNode* node, xmlDoc* doc, xmlNode* parent, xmlDOMWrapCtxt* context, xmlNode*& copy) {
    if (node->type == XML_ELEMENT_NODE && node->doc) {
        xmlNode* clone = nullptr;
        // The clone is not linked under parent, which serves only for finding declarations in
        // scope. The 1 asks for the whole subtree.
        const int result = xmlDOMWrapCloneNode(context, node->doc, node, &clone, doc, parent, 1, 0);
        if (result < 0)
            return QV_FAIL(qv::systemError, nullptr);
        if (result > 0)
            return QV_FAIL(qv::unexpected, nullptr);
        if (!clone)
            return QV_FAIL(qv::null, "the XML library made no copy of the node");
        copy = clone;
        return qv::ok;
    }
    xmlNode* clone = xmlDocCopyNode(node, doc, 1);
    if (!clone)
        return QV_FAIL(qv::null, "the XML library made no copy of the node");
    copy = clone;
    return qv::ok;
}

} // namespace

// The copy is finished before it is linked, so parent may lie inside node without the copy taking
// itself in.
qv::ECode XmlNode::cloneNode(xmlNode* node, xmlNode* parent, xmlNode*& copy, xmlDOMWrapCtxt* context) {
    if (!parent || !parent->doc || !node)
        return QV_FAIL(qv::null, "no node to copy or no parent in a document to copy it under");
    xmlNode* clone = nullptr;
    QV_TRY(copyInto(node, parent->doc, parent, context, clone));
    // A text copy may be merged into a text node already there.
    xmlNode* added = xmlAddChild(parent, clone);
    if (!added) {
        xmlFreeNode(clone);
        return QV_FAIL(qv::null, "the XML library did not append the copy");
    }
    // Handed out before settling, so after a failure there the caller can still reach the linked
    // copy.
    copy = added;
    // Only the copy needs reconciling; the rest of the target is as it was.
    QV_TRY(detail::settleOnRootDeclarations(added, detail::scopeRoot(added)));
    return qv::ok;
}

qv::ECode XmlNode::cloneNode(xmlNode* node, xmlNode* parent, xmlDOMWrapCtxt* context) {
    xmlNode* copy = nullptr;
    QV_TRY(cloneNode(node, parent, copy, context));
    return qv::ok;
}

qv::ECode XmlNode::cloneNodeUnlinked(xmlNode* node, const XmlDocSPtr& doc, xmlNode*& copy, xmlDOMWrapCtxt* context) {
    if (!doc || !node)
        return QV_FAIL(qv::null, "no node to copy or no document to copy it into");
    xmlNode* clone = nullptr;
    QV_TRY(copyInto(node, doc.get(), nullptr, context, clone));
    // Declares on the copy what it uses, so that it stands on its own.
    const qv::ECode code = detail::removeRedundantDeclarations(clone);
    if (qv::isError(code)) {
        // The copy hangs in no tree and the caller has not received it, so it must be freed here.
        xmlFreeNode(clone);
        QV_CONTEXT(nullptr);
        return code;
    }
    copy = clone;
    return qv::ok;
}

qv::ECode XmlNode::lazyCopy(xmlNode* node, xmlNode*& copy) {
    if (!node)
        return QV_FAIL(qv::null, "no node to copy");
    // The result is linked nowhere; the caller must free it or put it into a tree.
    xmlNode* result = lib::xmlCopyNode(node, 1);
    if (!result)
        return QV_FAIL(qv::null, "the XML library made no copy of the node");
    copy = result;
    return qv::ok;
}

qv::ECode XmlNode::getChecksum(xmlNode* const& node, unsigned long long& checksum) {
    if (!node)
        return QV_FAIL(qv::null, "no node to checksum");
    math::Crc64 crc;
    // Depth-first without recursion: opening on the way in, content on the way out.
    xmlNode* current = node;
    // For a(b(x), c) the nodes open as a, b, x, c and close as x, b, c, a. The climb stops at the
    // starting node before its next is read, so its siblings stay out of the checksum.
    for (;;) {
        feedOpening(crc, current);
        if (detail::hasChildList(current)) {
            current = current->children;
            continue;
        }
        feedClosing(crc, current);
        while (current != node && !current->next) {
            current = current->parent;
            feedClosing(crc, current);
        }
        if (current == node)
            break;
        current = current->next;
    }
    checksum = crc.checksum();
    return qv::ok;
}

// out is assigned only after a successful dump, so a failure leaves it as it was. level is the
// depth at which indentation starts.
qv::ECode XmlNode::dump(xmlNode* const& node, FormatType format, int level, std::string& out) {
    if (format != compact && format != indented)
        return QV_FAIL(qv::invalidArgument, "unknown FormatType value");
    if (!node)
        return QV_FAIL(qv::null, "no node to dump");
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer)
        return QV_FAIL(qv::null, "the XML library made no buffer");
    const int written = xmlNodeDump(buffer, node->doc, node, level, format == indented ? 1 : 0);
    if (written < 0) {
        xmlBufferFree(buffer);
        return QV_FAIL(qv::invalidDataFormat, nullptr);
    }
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return qv::ok;
}

} // namespace xml
