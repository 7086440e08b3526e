/*
 * Gives the setting observers their descriptors and the means to create output elements.
 * Descriptors are built from a fixed prefix, a role and the part's path, so equal roles in one
 * part match. newElement() looks up the namespace through outputNamespace() and then copies it
 * into a separate document.
 */
#include "docx/setting/setting_observer.h"

#include "core/error/qverror.h"
#include "orvek/descriptor/descriptor_manager.h"

#include <libxml/tree.h>

#include <boost/make_shared.hpp>

namespace docx {

const orvek::DescriptorPrefixSPtr& settingsDescriptorPrefix() {
    static const orvek::DescriptorPrefixSPtr prefix = boost::make_shared<orvek::DescriptorPrefix>("docx word settings");
    return prefix;
}

orvek::DescriptorSPtr settingsDescriptor(const orvek::DescriptorManagerSPtr& manager, const std::string& path,
                                         const std::string& type) {
    // Static, so that documents without a manager share descriptors too; one manager per call
    // would make equal roles compare unequal.
    static orvek::DescriptorManager fallback;
    const orvek::DescriptorTypeSPtr role = boost::make_shared<orvek::DescriptorType>(type);
    return (manager ? *manager : fallback).getDescriptor(settingsDescriptorPrefix(), role, path);
}

// A part without path uses the empty string, so all such parts share one descriptor per role.
orvek::DescriptorSPtr settingsDescriptor(const ooxml::PartBase& part, const std::string& type) {
    const ooxml::PartPathSPtr path = part.path();
    return settingsDescriptor(part.descriptorManager(), path ? path->value() : std::string(), type);
}

// The part must not be null: descriptor() dereferences it unchecked, already in the initialisers
// of the derived constructors.
SettingObserver::SettingObserver(const ooxml::PartBaseSPtr& part) : part_(part) {}

SettingObserver::~SettingObserver() = default;

qv::ECode SettingObserver::outputNamespace(const xml::NamespaceName& prefix, xml::XmlDocSPtr& doc,
                                           xmlNs*& ns) const {
    doc = part_->getPackXmlDoc();
    if (!doc)
        return QV_FAIL(qv::null, nullptr);
    // An element or attribute without prefix has no place in these settings.
    ns = prefix.isNil() ? nullptr : part_->getNamespace(prefix);
    if (!ns)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode SettingObserver::newElement(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                      xml::XmlElementSPtr& element) const {
    xml::XmlDocSPtr output;
    xmlNs* ns = nullptr;
    QV_TRY(outputNamespace(prefix, output, ns));
    const xml::XmlDocSPtr doc = xml::XmlDocFactory::create(xml::XmlDoc::standaloneDefault);
    if (!doc)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* node = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), name, node));
    // Once the node is the root, the document frees it, so the failure return below leaks nothing.
    xmlDocSetRootElement(doc.get(), node);
    // xmlNewNs copies the two strings, so the new element keeps no pointer into the output tree.
    xmlNs* own = xmlNewNs(node, ns->href, ns->prefix);
    if (!own)
        return QV_FAIL(qv::null, nullptr);
    xmlSetNs(node, own);
    // The node is borrowed because the document owns it; the wrapper gets the document as well to
    // keep both alive.
    element = xml::XmlElementFactory::create(node, doc, xml::XmlObject::borrowed);
    return qv::ok;
}

} // namespace docx
