#ifndef DOVETEL_OPEN_XML_PART_XML_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_XML_PART_PARTIAL_H

// Field layer of XML parts: the parsed root element.

#include "open_xml/part/part.h"

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace ooxml {

class XmlPart;
typedef boost::shared_ptr<XmlPart> XmlPartSPtr;

#define OOXML_XML_PART_FIELDS(X) \
    /* The root element of the parsed part. */ \
    X(FIELD, xml::XmlElementSPtr, xmlElement, )

class XmlPartPartial : public Part {
    ORVEK_PARTIAL_DECLARATIONS(XmlPart, XmlPartSPtr)

public:
    class Builder;

protected:
    XmlPartPartial();
    XmlPartPartial(const XmlPartPartial&);
    ~XmlPartPartial() override;

    ORVEK_FIELDS(OOXML_XML_PART_FIELDS)
};

class XmlPartPartial::Builder : public PartPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(XmlPart, XmlPartSPtr)
    OOXML_PART_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(XmlPartPartial, OOXML_XML_PART_FIELDS)
};

} // namespace ooxml

#endif
