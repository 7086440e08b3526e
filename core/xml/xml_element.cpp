/*
 * Wraps one libxml2 element with its document and offers static helpers that search, read, change,
 * copy and walk nodes. An element reaches a new parent by two routes: cloneElement links a loose
 * node of the same document or makes a copy, while moveElement has libxml2 adopt a node from
 * another document and otherwise falls back on cloneElement. On success both leave the namespace
 * references settled on the topmost element of the target tree.
 */
#include "core/xml/xml_element.h"

#include "core/error/qverror.h"
#include "core/xml/libxml2_private.h"
#include "core/xml/xml_namespace.h"
#include "core/xml/xml_node.h"

#include <boost/make_shared.hpp>

#include <unordered_map>

namespace xml {

XmlElement::~XmlElement() {
    // release clears the pointer but not the ownership, so both are tested. xmlFreeNode does not
    // unlink, so an owned node must not still hang in a tree here.
    if (ownership() == owned && node_)
        xmlFreeNode(node_);
}

// Afterwards node() gives null, and cloneElement and moveElement refuse this wrapper with
// qv::null. The caller must free or link an owned node itself.
xmlNode* XmlElement::release() {
    xmlNode* node = node_;
    node_ = nullptr;
    return node;
}

XmlElementSPtr XmlElementFactory::create(xmlNode* node, const XmlDocSPtr& doc, XmlObject::Ownership ownership) {
    return boost::make_shared<XmlElement>(node, doc, ownership);
}

bool XmlElement::isElement(xmlNode* node, const NamespaceName& prefix, const ElementName& name) {
    return node && node->type == XML_ELEMENT_NODE && name.text() == reinterpret_cast<const char*>(node->name) &&
           XmlNamespace::isNamespace(node->ns, prefix);
}

bool XmlElement::isElement(xmlNode* node, const ElementId& id) {
    return isElement(node, id.namespaceName(), id.elementName());
}

xmlAttr* XmlElement::getAttribute(xmlNode* node, const NamespaceName& prefix, const AttributeName& name) {
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (name.text() == reinterpret_cast<const char*>(attribute->name) &&
            XmlNamespace::isNamespace(attribute->ns, prefix))
            return attribute;
    }
    return nullptr;
}

xmlAttr* XmlElement::getAttribute(xmlNode* node, const AttributeId& id) {
    return getAttribute(node, id.namespaceName(), id.attributeName());
}

xmlAttr* XmlElement::getAttribute(xmlNode* node, xmlNs* ns, const AttributeName& name) {
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        // Declarations are compared by address, so an equal prefix and URI declared on another
        // element does not match.
        if (attribute->ns == ns && name.text() == reinterpret_cast<const char*>(attribute->name))
            return attribute;
    }
    return nullptr;
}

const xmlChar* XmlElement::getAttributeValue(xmlNode* node, const NamespaceName& prefix, const AttributeName& name) {
    const xmlAttr* attribute = getAttribute(node, prefix, name);
    // The text belongs to the tree or is a shared empty string: do not free it, or keep it past a
    // change to the attribute.
    return attribute ? detail::attributeValueText(attribute) : nullptr;
}

const xmlChar* XmlElement::getAttributeValue(xmlNode* node, const AttributeId& id) {
    return getAttributeValue(node, id.namespaceName(), id.attributeName());
}

qv::ECode XmlElement::newAttribute(xmlNode* node, xmlNs* ns, const AttributeName& name,
                                   const AttributeValueChar* value) {
    if (!node)
        return QV_FAIL(qv::null, "no element to put the attribute on");
    if (!lib::xmlNewNsProp(node, ns, name, value))
        return QV_FAIL(qv::null, "the XML library made no attribute");
    return qv::ok;
}

qv::ECode XmlElement::getTextContent(xmlNode* node, std::string& text) {
    if (!node)
        return QV_FAIL(qv::null, "no element to read the text of");
    text.clear();
    if (node->type == XML_ELEMENT_NODE) {
        const xmlNode* child = node->children;
        if (!child)
            return qv::ok;
        // A comment, a CDATA section, a child element or a second text node fails here, so mixed
        // content is refused instead of being cut to its first piece.
        if (child->type != XML_TEXT_NODE || child->next)
            return QV_FAIL(qv::invalidDataFormat, nullptr);
        if (child->content)
            text = reinterpret_cast<const char*>(child->content);
    } else if (node->type == XML_TEXT_NODE && node->content) {
        text = reinterpret_cast<const char*>(node->content);
    }
    return qv::ok;
}

qv::ECode XmlElement::setTextContent(const std::string& text, xmlNode* element) {
    if (!element)
        return QV_FAIL(qv::null, "no element to set the text of");
    if (element->type != XML_ELEMENT_NODE) {
        // On a text node libxml2 stores the characters as they are; on an element it would parse
        // entity references, which is why elements take the path below.
        xmlNodeSetContentLen(element, BAD_CAST text.data(), static_cast<int>(text.size()));
        return qv::ok;
    }
    // The text is taken literally: one new text node, no reference parsing.
    xmlNode* textNode = nullptr;
    // Made before the old children are freed, so a failure here leaves the element unchanged.
    if (!text.empty()) {
        textNode = xmlNewDocTextLen(element->doc, BAD_CAST text.data(), static_cast<int>(text.size()));
        if (!textNode)
            return QV_FAIL(qv::null, "the XML library made no text node");
    }
    if (element->children) {
        xmlFreeNodeList(element->children);
        // xmlFreeNodeList does not touch the parent, and xmlAddChild reads last to find where to
        // append, so stale pointers here would lead into freed memory.
        element->children = nullptr;
        element->last = nullptr;
    }
    if (textNode)
        xmlAddChild(element, textNode);
    return qv::ok;
}

namespace {

// Links a node of the parent's document under it. The moved node may still
// refer to declarations of the tree it was cut from; it is pointed at
// declarations in scope here.
qv::ECode attach(xmlNode* node, xmlNode* parent, xmlNode*& newChild) {
    // A text node can be merged into a text node already last under the parent and then freed, so
    // the returned pointer is used from here on.
    xmlNode* added = xmlAddChild(parent, node);
    if (!added)
        return QV_FAIL(qv::null, "the XML library did not append the child");
    newChild = added;
    QV_TRY(detail::settleOnRootDeclarations(added, detail::scopeRoot(added)));
    return qv::ok;
}

} // namespace

qv::ECode XmlElement::cloneElement(const XmlElementSPtr& element, xmlNode* parent, xmlNode*& newChild,
                                   xmlDOMWrapCtxt* context) {
    if (!parent || !element || !element->node())
        return QV_FAIL(qv::null, "no element to copy or no parent to copy it under");
    xmlNode* node = element->node();
    // An owned node is copied because its wrapper would still free it, and a node with a parent
    // because its own tree keeps it. Linking alone would not carry names over to another
    // document's dictionary.
    if (element->ownership() == borrowed && !node->parent && node->doc == parent->doc) {
        QV_TRY(attach(node, parent, newChild));
        return qv::ok;
    }
    QV_TRY(XmlNode::cloneNode(node, parent, newChild, context));
    return qv::ok;
}

qv::ECode XmlElement::cloneElement(const XmlElementSPtr& element, xmlNode* parent, xmlDOMWrapCtxt* context) {
    xmlNode* newChild = nullptr;
    QV_TRY(cloneElement(element, parent, newChild, context));
    return qv::ok;
}

namespace {

// Whether each declaration the subtree uses, and does not make itself, has
// its prefix bound to the same URI in the parent's scope, or neither its
// prefix nor its URI bound there. A move then leaves the declarations a
// copy would: a prefix bound to another URI would keep an unused
// declaration on the moved element.
bool declaresAsACopy(xmlNode* top, xmlNode* parent) {
    std::unordered_map<const xmlNs*, bool> known;
    const auto alike = [&known, parent](const xmlNs* ns) {
        if (!ns)
            return true;
        const auto found = known.find(ns);
        if (found != known.end())
            return found->second;
        // Say the subtree uses prefix a for urn:1. If the parent's scope binds a to urn:1 the
        // answer is true, if to urn:2 false. With a unbound, it is true only when urn:1 is not
        // declared there under another prefix either.
        const xmlNs* bound = xmlSearchNs(parent->doc, parent, ns->prefix);
        const bool same = bound ? xmlStrEqual(bound->href, ns->href) != 0
                                : !xmlSearchNsByHref(parent->doc, parent, ns->href);
        known.emplace(ns, same);
        return same;
    };
    for (xmlNode* node = top; node; node = XmlElement::nextDocElement(node, top)) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        // Own declarations are entered before uses are checked, and the walk reaches ancestors
        // first, so a use of a declaration made inside the subtree is already known.
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
            known.emplace(ns, true);
        if (!alike(node->ns))
            return false;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
            if (!alike(attribute->ns))
                return false;
    }
    return true;
}

} // namespace

qv::ECode XmlElement::moveElement(const XmlElementSPtr& element, xmlNode* parent, xmlNode*& newChild) {
    if (!parent || !parent->doc || !element || !element->node())
        return QV_FAIL(qv::null, "no element to move or no parent in a document to move it under");
    xmlNode* node = element->node();
    // A wrapper that owns its node would still free it after a move, so such a node goes to
    // cloneElement, as do non-elements and nodes of no document.
    if (element->ownership() != borrowed || node->type != XML_ELEMENT_NODE || !node->doc ||
        node->doc == parent->doc || !declaresAsACopy(node, parent)) {
        QV_TRY(cloneElement(element, parent, newChild));
        return qv::ok;
    }
    // Names and texts move to the target's dictionary; references to
    // declarations of the source tree are declared again in the target. On
    // a failure the node stays with its holder, linked nowhere.
    if (xmlDOMWrapAdoptNode(nullptr, node->doc, node, parent->doc, parent, 0) != 0)
        return QV_FAIL(qv::systemError, nullptr);
    QV_TRY(attach(node, parent, newChild));
    return qv::ok;
}

namespace {

// The next sibling of the node or of its nearest ancestor that has one,
// never climbing to the root or past the document's top level.
xmlNode* nextAfterSubtree(xmlNode* node, xmlNode* root) {
    // For root(a(b), c) starting at b: b has no next, its parent a has, so c is returned. From c
    // the climb meets root and ends, even if root has siblings.
    while (node) {
        if (node->next)
            return node->next;
        node = node->parent;
        if (!node || node == root || node->type == XML_DOCUMENT_NODE)
            return nullptr;
    }
    return nullptr;
}

} // namespace

xmlNode* XmlElement::nextDocElement(xmlNode* node, xmlNode* root) {
    if (!node)
        return nullptr;
    if (detail::hasChildList(node))
        return node->children;
    if (node == root)
        return nullptr;
    return nextAfterSubtree(node, root);
}

xmlNode* XmlElement::nextNotChildElement(xmlNode* node, xmlNode* root) {
    if (!node || node == root)
        return nullptr;
    return nextAfterSubtree(node, root);
}

xmlNode* XmlElement::previousDocElement(xmlNode* node, xmlNode* root) {
    if (!node || node == root)
        return nullptr;
    if (xmlNode* previous = node->prev) {
        // A subtree follows its top in document order, so the node just before this one is the
        // deepest last descendant of the previous sibling.
        while (detail::hasChildList(previous))
            previous = previous->last;
        return previous;
    }
    // The root is still returned when coming from its first child; the step after that gives null.
    xmlNode* parent = node->parent;
    if (!parent || parent->type == XML_DOCUMENT_NODE)
        return nullptr;
    return parent;
}

} // namespace xml
