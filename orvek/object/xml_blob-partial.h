#ifndef DOVETEL_ORVEK_OBJECT_XML_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_XML_BLOB_PARTIAL_H

// Generated layer of XML blobs: the element or the attribute the blob
// stands for.

#include "orvek/object/blob.h"

namespace xml {
class XmlElement;
class XmlAttribute;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
typedef boost::shared_ptr<XmlAttribute> XmlAttributeSPtr;
} // namespace xml

namespace orvek {

class XmlBlob;
typedef boost::shared_ptr<XmlBlob> XmlBlobSPtr;

class XmlBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(XmlBlob, XmlBlobSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_xmlElement = 0x1u;
    static const std::uint32_t bitmask_xmlAttribute = 0x2u;

    const xml::XmlElementSPtr& xmlElement() const { return xmlElement_; }
    bool exist_xmlElement() const { return (hasBits_ & bitmask_xmlElement) != 0; }
    const xml::XmlAttributeSPtr& xmlAttribute() const { return xmlAttribute_; }
    bool exist_xmlAttribute() const { return (hasBits_ & bitmask_xmlAttribute) != 0; }

protected:
    XmlBlobPartial();
    XmlBlobPartial(const XmlBlobPartial&);
    XmlBlobPartial& operator=(const XmlBlobPartial&);
    ~XmlBlobPartial() override;

private:
    std::uint32_t hasBits_ = 0;
    xml::XmlElementSPtr xmlElement_;
    xml::XmlAttributeSPtr xmlAttribute_;
};

class XmlBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(XmlBlob, XmlBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS

    Builder& set_xmlElement(const xml::XmlElementSPtr& value);
    Builder& reset_xmlElement();
    Builder& set_xmlAttribute(const xml::XmlAttributeSPtr& value);
    Builder& reset_xmlAttribute();
};

} // namespace orvek

#endif
