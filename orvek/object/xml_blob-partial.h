#ifndef DOVETEL_ORVEK_OBJECT_XML_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_XML_BLOB_PARTIAL_H

// Field layer of XML blobs: the element or the attribute the blob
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

// Both are put back to null by reset_, there being no other default.
#define ORVEK_XML_BLOB_FIELDS(X)                                  \
    X(DEFAULTED, xml::XmlElementSPtr, xmlElement, {})             \
    X(DEFAULTED, xml::XmlAttributeSPtr, xmlAttribute, {})

class XmlBlobPartial : public Blob {
    ORVEK_PARTIAL_DECLARATIONS(XmlBlob, XmlBlobSPtr)

public:
    class Builder;

protected:
    XmlBlobPartial();
    XmlBlobPartial(const XmlBlobPartial&);
    XmlBlobPartial& operator=(const XmlBlobPartial&);
    ~XmlBlobPartial() override;

    ORVEK_FIELDS(ORVEK_XML_BLOB_FIELDS)
};

class XmlBlobPartial::Builder : public BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(XmlBlob, XmlBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(XmlBlobPartial, ORVEK_XML_BLOB_FIELDS)
};

} // namespace orvek

#endif
