#ifndef DOVETEL_CORE_XML_XML_ELEMENT_H
#define DOVETEL_CORE_XML_XML_ELEMENT_H

// Elements: the wrapper that hands one element around with its document,
// and static helpers to find attributes, read and write text, copy elements
// between trees and walk a subtree in document order.

#include "core/xml/primitive/attribute_id.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/xml_object.h"

#include <string>

namespace xml {

class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;

// One element with its document. An owned element is freed, subtree and
// all, with the wrapper unless release was called.
class XmlElement : public XmlObject {
public:
    XmlElement(xmlNode* node, const XmlDocSPtr& doc, Ownership ownership)
        : XmlObject(doc, ownership), node_(node) {}
    ~XmlElement() override;

    xmlNode* node() const { return node_; }
    // Hands the node back; the wrapper no longer frees it.
    xmlNode* release();

    // True when the node is an element with that local name whose namespace
    // matches the prefix (XmlNamespace::isNamespace).
    static bool isElement(xmlNode* node, const NamespaceName& prefix, const ElementName& name);
    static bool isElement(xmlNode* node, const ElementId& id);

    // The first attribute with that local name whose namespace matches the
    // prefix; null when none.
    static xmlAttr* getAttribute(xmlNode* node, const NamespaceName& prefix, const AttributeName& name);
    static xmlAttr* getAttribute(xmlNode* node, const AttributeId& id);
    // The first attribute with that local name in exactly that declaration
    // (null: no namespace); null when none.
    static xmlAttr* getAttribute(xmlNode* node, xmlNs* ns, const AttributeName& name);

    // The value text of the attribute found as by getAttribute: the empty
    // text for an empty value, null when there is no such attribute.
    static const xmlChar* getAttributeValue(xmlNode* node, const NamespaceName& prefix, const AttributeName& name);
    static const xmlChar* getAttributeValue(xmlNode* node, const AttributeId& id);

    // Appends a new attribute; an existing one of that name is not replaced.
    // qv::null for a null node or when the library makes nothing.
    [[nodiscard]] static qv::ECode newAttribute(xmlNode* node, xmlNs* ns, const AttributeName& name,
                                                const AttributeValueChar* value);

    // text becomes the content of the element's single text child (empty
    // when it has no children) or of a text node. qv::null for a null node, qv::invalidDataFormat
    // when the element holds anything but one text node.
    [[nodiscard]] static qv::ECode getTextContent(xmlNode* node, std::string& text);
    // Replaces the element's children by one text node holding exactly the
    // text (none for an empty text). qv::null when the text cannot be escaped.
    [[nodiscard]] static qv::ECode setTextContent(const std::string& text, xmlNode* element);

    // Puts the element under the parent as its last child. A borrowed node
    // that is linked nowhere and belongs to the parent's document is moved;
    // anything else is deep-copied with its namespaces reconciled. newChild
    // is the node now under the parent. qv::null for a null parent, wrapper or
    // node, or when adding fails; copy failures are passed on.
    [[nodiscard]] static qv::ECode cloneElement(const XmlElementSPtr& element, xmlNode* parent,
                                                xmlNode*& newChild, xmlDOMWrapCtxt* context = nullptr);
    [[nodiscard]] static qv::ECode cloneElement(const XmlElementSPtr& element, xmlNode* parent,
                                                xmlDOMWrapCtxt* context = nullptr);
    // The same result as cloneElement, but a borrowed element of another
    // document is cut from its tree and moved under the parent instead of
    // copied: the caller is the element's last reader. An element already
    // in the parent's document (given twice) is copied, and so is one using
    // a prefix that the parent's scope binds to another URI.
    [[nodiscard]] static qv::ECode moveElement(const XmlElementSPtr& element, xmlNode* parent, xmlNode*& newChild);

    // Document-order walks, text nodes included. With a root the walk never
    // leaves the root's subtree (the node must lie in it); with a null root
    // it goes on to the nodes after the subtree. Null at the end.
    //
    // The next node: the first child, else the next sibling, else the next
    // sibling of the nearest ancestor that has one.
    static xmlNode* nextDocElement(xmlNode* node, xmlNode* root);
    // The next node that is not a descendant of the node; null for the root.
    static xmlNode* nextNotChildElement(xmlNode* node, xmlNode* root);
    // The previous node: the last descendant of the previous sibling, else
    // the parent; null for the root or when the parent is the document.
    static xmlNode* previousDocElement(xmlNode* node, xmlNode* root);

private:
    xmlNode* node_;
};

class XmlElementFactory {
public:
    static XmlElementSPtr create(xmlNode* node, const XmlDocSPtr& doc, XmlObject::Ownership ownership);
};

} // namespace xml

#endif
