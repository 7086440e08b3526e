/*
 * Defines the field layer of relationships blobs and registers the type with the object factory
 * during static initialization.
 */
#include "open_xml/object/relationships_blob-partial.h"

#include "open_xml/object/relationship.h"
#include "open_xml/object/relationships_blob.h"
#include "orvek/object/object_factory.h"

namespace ooxml {

ORVEK_PARTIAL_DEFINITIONS(RelationshipsBlobPartial, RelationshipsBlob, "open_xml.object.RelationshipsBlob")
ORVEK_BUILDER_DEFINITIONS(RelationshipsBlobPartial, RelationshipsBlob, orvek::BlobPartial)

RelationshipsBlobPartial::RelationshipsBlobPartial() = default;
RelationshipsBlobPartial::RelationshipsBlobPartial(const RelationshipsBlobPartial&) = default;
RelationshipsBlobPartial::~RelationshipsBlobPartial() = default;

// The base builder is given a RelationshipsBlob, not a partial, so what is built is of the full
// type.
RelationshipsBlobPartial::Builder::Builder() : orvek::BlobPartial::Builder(new RelationshipsBlob()) {}

// The && chain stops at the first registration that fails, so the flag is true only when the clone
// function and both links, to the blob and to the object base, were registered.
bool g_init_RelationshipsBlob =
    orvek::ObjectFactory::registerCloneFunction(RelationshipsBlobPartial::staticInprocId(),
                                                &RelationshipsBlobPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(),
                                               RelationshipsBlobPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(),
                                               RelationshipsBlobPartial::staticInprocId());

} // namespace ooxml
