#include "core/xml/xml_attribute.h"

#include "core/error/qverror.h"
#include "core/xml/libxml2_private.h"

#include <boost/make_shared.hpp>

namespace xml {

XmlAttribute::~XmlAttribute() {
    if (ownership() == owned && attribute_)
        xmlFreeProp(attribute_);
}

XmlAttributeSPtr XmlAttributeFactory::create(xmlAttr* attribute, const XmlDocSPtr& doc,
                                             XmlObject::Ownership ownership) {
    return boost::make_shared<XmlAttribute>(attribute, doc, ownership);
}

qv::ECode XmlAttribute::newAttribute(xmlNs* ns, const AttributeName& name, const AttributeValueChar* value,
                                     xmlAttr*& out) {
    xmlAttr* attribute = lib::xmlNewNsProp(nullptr, ns, name, value);
    if (!attribute)
        return QV_FAIL(qv::null, "the XML library made no attribute");
    out = attribute;
    return qv::ok;
}

qv::ECode XmlAttribute::cloneAttribute(xmlAttr* source, xmlNode* element) {
    if (!source || !element || !source->children)
        return QV_FAIL(qv::null, "no attribute with a value to copy or no element to copy it onto");
    xmlNs* ns = source->ns;
    if (ns && lib::xmlSearchNs(element->doc, element, ns->prefix) != ns) {
        // Not in scope here (a source of another tree): use a declaration
        // of the same prefix and URI that is, or add one.
        const xmlNs* wanted = source->ns;
        ns = lib::xmlSearchNs(element->doc, element, wanted->prefix);
        if (!ns || !xmlStrEqual(ns->href, wanted->href))
            ns = xmlNewNs(element, wanted->href, wanted->prefix);
        if (!ns) {
            // The element binds the prefix to another URI itself.
            ns = lib::xmlSearchNsByHref(element->doc, element, wanted->href);
            if (ns && !ns->prefix)
                ns = nullptr;
        }
        if (!ns)
            return QV_FAIL(qv::null, "no namespace for the copied attribute on the element");
    }
    const xmlChar* value = detail::attributeValueText(source);
    if (!xmlNewNsProp(element, ns, source->name, value))
        return QV_FAIL(qv::null, "the XML library made no copy of the attribute");
    return qv::ok;
}

} // namespace xml
