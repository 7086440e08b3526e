#ifndef DOVETEL_OPEN_XML_PART_XML_PART_H
#define DOVETEL_OPEN_XML_PART_XML_PART_H

// A part whose XML is parsed: it holds the root element and compares by the
// content of its tree, never by its archive bytes.

#include "open_xml/part/xml_part-partial.h"

namespace ooxml {

class XmlPart : public XmlPartPartial {
public:
    // The blob test (type, then checksums when both have one); then the two
    // trees in full. Equal checksums count as confirmed or as a collision.
    [[nodiscard]] qv::ECode isEqual(const orvek::BlobSPtr& other, bool& equal) const override;
    // The document owning the root element (shared); qv::null without one.
    [[nodiscard]] qv::ECode getXmlDoc(xml::XmlDocSPtr& doc) const override;
    [[nodiscard]] qv::ECode readXmlDoc(xml::XmlDocSPtr& doc) const override { return getXmlDoc(doc); }

protected:
    friend class XmlPartPartial;
    friend class XmlPartPartial::Builder;

    XmlPart() = default;
    XmlPart(const XmlPart&) = default;
};

} // namespace ooxml

#endif
