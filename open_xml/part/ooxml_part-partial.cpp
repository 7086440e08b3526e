#include "open_xml/part/ooxml_part-partial.h"

#include "core/xml/xml_element.h"

namespace ooxml {

OoxmlPartPartial::OoxmlPartPartial() = default;
OoxmlPartPartial::~OoxmlPartPartial() = default;

void OoxmlPartPartial::set_path(const PartPathSPtr& value) {
    path_ = value;
    hasBits_ |= bitmask_path;
}

void OoxmlPartPartial::set_contentType(const ContentTypeSPtr& value) {
    contentType_ = value;
    hasBits_ |= bitmask_contentType;
}

void OoxmlPartPartial::set_data(const primitive::DataSPtr& value) {
    data_ = value;
    hasBits_ |= bitmask_data;
}

void OoxmlPartPartial::clear_data() {
    data_.reset();
    hasBits_ &= ~bitmask_data;
}

void OoxmlPartPartial::set_xmlElement(const xml::XmlElementSPtr& value) {
    xmlElement_ = value;
    hasBits_ |= bitmask_xmlElement;
}

std::vector<RelationshipSPtr>* OoxmlPartPartial::mutable_relationships() {
    hasBits_ |= bitmask_relationships;
    return &relationships_;
}

void OoxmlPartPartial::set_relationships(const std::vector<RelationshipSPtr>& value) {
    *mutable_relationships() = value;
}

} // namespace ooxml
