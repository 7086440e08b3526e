#ifndef DOVETEL_OPEN_XML_PART_XML_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_XML_PART_PARTIAL_H

// Generated layer of XML parts: the parsed root element.

#include "open_xml/part/part.h"

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace ooxml {

class XmlPart;
typedef boost::shared_ptr<XmlPart> XmlPartSPtr;

class XmlPartPartial : public Part {
    ORVEK_PARTIAL_DECLARATIONS(XmlPart, XmlPartSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_xmlElement = 0x1u;

    const xml::XmlElementSPtr& xmlElement() const { return xmlElement_; }
    bool exist_xmlElement() const { return (hasBits_ & bitmask_xmlElement) != 0; }

protected:
    XmlPartPartial();
    XmlPartPartial(const XmlPartPartial&);
    ~XmlPartPartial() override;

private:
    std::uint32_t hasBits_ = 0;
    xml::XmlElementSPtr xmlElement_;
};

class XmlPartPartial::Builder : public PartPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(XmlPart, XmlPartSPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    Builder& set_path(const zip::ZipPathSPtr& value) {
        PartPartial::Builder::set_path(value);
        return *this;
    }
    Builder& set_contentType(const ContentTypeSPtr& value) {
        PartPartial::Builder::set_contentType(value);
        return *this;
    }
    Builder& set_xmlElement(const xml::XmlElementSPtr& value);
};

} // namespace ooxml

#endif
