#ifndef DOVETEL_DOCX_SETTING_SETTING_OBSERVER_H
#define DOVETEL_DOCX_SETTING_SETTING_OBSERVER_H

// Base of the observers that merge one element of a settings part by rules
// of its own. The settings part makes one for each version of a conflicting
// setting it explains and subscribes it to its document; the observer keeps
// the part, whose source, output document and namespaces it uses.
//
// Descriptors are taken per part path, so the observers of the glossary's
// settings never answer for objects of the main settings part.

#include "core/error/object/error.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/part_base.h"
#include "orvek/document/i_document_observer.h"

#include <boost/enable_shared_from_this.hpp>

#include <string>

namespace orvek {
class DescriptorPrefix;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
} // namespace orvek

namespace docx {

// "docx word settings": the first part of every settings descriptor.
const orvek::DescriptorPrefixSPtr& settingsDescriptorPrefix();

// The descriptor of the role `type` in the part at `path`: one per type and
// path, shared by the three inputs through the documents' descriptor manager
// (a process-wide one stands in for a document without manager).
orvek::DescriptorSPtr settingsDescriptor(const orvek::DescriptorManagerSPtr& manager, const std::string& path,
                                         const std::string& type);
orvek::DescriptorSPtr settingsDescriptor(const ooxml::PartBase& part, const std::string& type);

class SettingObserver : public orvek::IDocumentObserver, public boost::enable_shared_from_this<SettingObserver> {
public:
    explicit SettingObserver(const ooxml::PartBaseSPtr& part);
    ~SettingObserver() override;

    const ooxml::PartBaseSPtr& part() const { return part_; }

protected:
    orvek::DescriptorSPtr descriptor(const std::string& type) const { return settingsDescriptor(*part_, type); }

    // Under the part's lock: the output root's declaration of the prefix.
    // qv::null without output document, for a nil prefix or when none is known.
    [[nodiscard]] qv::ECode outputNamespace(const xml::NamespaceName& prefix, xml::XmlDocSPtr& doc,
                                            xmlNs*& ns) const;

    // A new element in the namespace that the output root declares for the
    // prefix. It is the root of a small document of its own, held by the
    // wrapper, so that making and freeing it never touches the output tree
    // that other threads change; the settings part copies it into its output.
    [[nodiscard]] qv::ECode newElement(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                       xml::XmlElementSPtr& element) const;

private:
    ooxml::PartBaseSPtr part_;
};

} // namespace docx

#endif
