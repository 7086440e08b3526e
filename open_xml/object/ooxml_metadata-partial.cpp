#include "open_xml/object/ooxml_metadata-partial.h"

#include "open_xml/object/ooxml_metadata.h"
#include "orvek/object/object_factory.h"

namespace ooxml {

ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(OoxmlMetadataPartial, OoxmlMetadata, "open_xml.object.OoxmlMetadata")

OoxmlMetadataPartial::OoxmlMetadataPartial() = default;
OoxmlMetadataPartial::OoxmlMetadataPartial(const OoxmlMetadataPartial&) = default;
OoxmlMetadataPartial::~OoxmlMetadataPartial() = default;

OoxmlMetadataPartial::Builder::Builder(OoxmlMetadata* adopt) : orvek::ObjectPartial::Builder(adopt) {}

OoxmlMetadataPartial::Builder& OoxmlMetadataPartial::Builder::set_modifiedDate(const boost::posix_time::ptime& value) {
    OoxmlMetadataPartial* fields = static_cast<OoxmlMetadata*>(object_.get());
    fields->modifiedDate_ = value;
    fields->hasBits_ |= bitmask_modifiedDate;
    return *this;
}

OoxmlMetadataPartial::Builder& OoxmlMetadataPartial::Builder::set_author(const std::string& value) {
    OoxmlMetadataPartial* fields = static_cast<OoxmlMetadata*>(object_.get());
    fields->author_ = value;
    fields->hasBits_ |= bitmask_author;
    return *this;
}

OoxmlMetadataPartial::Builder& OoxmlMetadataPartial::Builder::set_documentRevision(const std::string& value) {
    OoxmlMetadataPartial* fields = static_cast<OoxmlMetadata*>(object_.get());
    fields->documentRevision_ = value;
    fields->hasBits_ |= bitmask_documentRevision;
    return *this;
}

[[maybe_unused]] bool g_init_OoxmlMetadata = orvek::ObjectFactory::registerRelationship(
    orvek::ObjectPartial::staticInprocId(), OoxmlMetadataPartial::staticInprocId());

} // namespace ooxml
