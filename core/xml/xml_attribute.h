#ifndef DOVETEL_CORE_XML_XML_ATTRIBUTE_H
#define DOVETEL_CORE_XML_XML_ATTRIBUTE_H

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/xml_object.h"

namespace xml {

class XmlAttribute;
typedef boost::shared_ptr<XmlAttribute> XmlAttributeSPtr;

// One attribute with its document. An owned attribute is freed with the wrapper.
class XmlAttribute : public XmlObject {
public:
    XmlAttribute(xmlAttr* attribute, const XmlDocSPtr& doc, Ownership ownership)
        : XmlObject(doc, ownership), attribute_(attribute) {}
    ~XmlAttribute() override;

    xmlAttr* attribute() const { return attribute_; }

    // A free-standing attribute (belonging to no element); qv::null when none is made.
    [[nodiscard]] static qv::ECode newAttribute(xmlNs* ns, const AttributeName& name,
                                                const AttributeValueChar* value, xmlAttr*& out);

    // Appends to the element an attribute with the source's namespace, local
    // name and value text. The source's declaration is used when it is in
    // scope at the element; otherwise (a source of another document) a
    // declaration of the same prefix and URI in scope at the element, added
    // to it when there is none, so the copy never points into another tree.
    // qv::null for a null source or element, a source without value text, or
    // when the library makes nothing.
    [[nodiscard]] static qv::ECode cloneAttribute(xmlAttr* source, xmlNode* element);

private:
    xmlAttr* attribute_;
};

class XmlAttributeFactory {
public:
    static XmlAttributeSPtr create(xmlAttr* attribute, const XmlDocSPtr& doc, XmlObject::Ownership ownership);
};

} // namespace xml

#endif
