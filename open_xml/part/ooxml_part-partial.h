#ifndef DOVETEL_OPEN_XML_PART_OOXML_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_OOXML_PART_PARTIAL_H

// Generated layer of the records of written parts: name, content type, raw
// bytes or root element, and outgoing relationships.

#include "core/primitive/data/data.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship-partial.h"

#include <vector>

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace ooxml {

class OoxmlPartPartial {
public:
    static const std::uint32_t bitmask_path = 0x1u;
    static const std::uint32_t bitmask_contentType = 0x2u;
    static const std::uint32_t bitmask_data = 0x4u;
    static const std::uint32_t bitmask_xmlElement = 0x8u;
    static const std::uint32_t bitmask_relationships = 0x10u;

    OoxmlPartPartial();
    ~OoxmlPartPartial();

    const PartPathSPtr& path() const { return path_; }
    bool exist_path() const { return (hasBits_ & bitmask_path) != 0; }
    void set_path(const PartPathSPtr& value);

    const ContentTypeSPtr& contentType() const { return contentType_; }
    bool exist_contentType() const { return (hasBits_ & bitmask_contentType) != 0; }
    void set_contentType(const ContentTypeSPtr& value);

    // The raw bytes of a part that is not written from an element.
    const primitive::DataSPtr& data() const { return data_; }
    bool exist_data() const { return (hasBits_ & bitmask_data) != 0; }
    void set_data(const primitive::DataSPtr& value);
    void clear_data();

    // The root element of an XML part.
    const xml::XmlElementSPtr& xmlElement() const { return xmlElement_; }
    bool exist_xmlElement() const { return (hasBits_ & bitmask_xmlElement) != 0; }
    void set_xmlElement(const xml::XmlElementSPtr& value);

    // The part's outgoing relationships.
    const std::vector<RelationshipSPtr>& relationships() const { return relationships_; }
    bool exist_relationships() const { return (hasBits_ & bitmask_relationships) != 0; }
    std::vector<RelationshipSPtr>* mutable_relationships();
    void set_relationships(const std::vector<RelationshipSPtr>& value);

private:
    std::uint32_t hasBits_ = 0;
    PartPathSPtr path_;
    ContentTypeSPtr contentType_;
    primitive::DataSPtr data_;
    xml::XmlElementSPtr xmlElement_;
    std::vector<RelationshipSPtr> relationships_;
};

} // namespace ooxml

#endif
