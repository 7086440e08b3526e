/*
 * Defines the out-of-line members of the abstract metadata field layer and registers its type
 * relationship during static initialisation.
 */
#include "open_xml/object/ooxml_metadata-partial.h"

#include "open_xml/object/ooxml_metadata.h"
#include "orvek/object/object_factory.h"

namespace ooxml {

ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(OoxmlMetadataPartial, OoxmlMetadata, "open_xml.object.OoxmlMetadata")

OoxmlMetadataPartial::OoxmlMetadataPartial() = default;
OoxmlMetadataPartial::OoxmlMetadataPartial(const OoxmlMetadataPartial&) = default;
OoxmlMetadataPartial::~OoxmlMetadataPartial() = default;

// The object comes from the derived builder, since this abstract level cannot create one.
OoxmlMetadataPartial::Builder::Builder(OoxmlMetadata* adopt) : orvek::ObjectPartial::Builder(adopt) {}

// The variable exists for the side effect of its initialiser.
[[maybe_unused]] bool g_init_OoxmlMetadata = orvek::ObjectFactory::registerRelationship(
    orvek::ObjectPartial::staticInprocId(), OoxmlMetadataPartial::staticInprocId());

} // namespace ooxml
