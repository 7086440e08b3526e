#ifndef DOVETEL_OPEN_XML_PART_APP_PROPERTIES_PART_H
#define DOVETEL_OPEN_XML_PART_APP_PROPERTIES_PART_H

// The extended properties "/docProps/app.xml", merged as a dictionary of one
// XML blob per child element. A child that the legs changed in conflicting
// ways is explained into nothing and so left out of the merged part.

#include "core/xml/primitive/element_name.h"
#include "open_xml/part/part_base.h"
#include <set>

namespace ooxml {

class AppPropertiesPart : public PartBase {
public:
    static const ContentTypeSPtr theContentType;
    static const PartPathSPtr thePath;

    struct xuri {
        // The extended-properties namespace, the root's default namespace.
        static const xml::NamespaceHref __default__;
    };
    struct xelem {
        static const xml::ElementName Properties;
    };
    struct desc {
        static const orvek::DescriptorSPtr dictionary;
        static const orvek::DescriptorSPtr property;
    };

    explicit AppPropertiesPart(const orvek::DocumentSPtr& document);
    ~AppPropertiesPart() override;

    PartPathSPtr path() const override { return thePath; }
    ContentTypeSPtr contentType() const override { return theContentType; }

    // The part as a dictionary of one XML blob per child element.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged dictionary as the part, children sorted by name.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

private:
    // The documents of the elements copied into the output.
    std::set<xml::XmlDocSPtr> keepAlive_;
};

typedef boost::shared_ptr<AppPropertiesPart> AppPropertiesPartSPtr;

} // namespace ooxml

#endif
