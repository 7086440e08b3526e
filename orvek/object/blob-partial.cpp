/*
 * Generates the common code of the blob field layer and its builder, and tells the object factory,
 * during static initialisation, how blobs are cloned and that they descend from objects.
 */
#include "orvek/object/blob-partial.h"

#include "orvek/object/blob.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(BlobPartial, Blob, "orvek.object.Blob")
ORVEK_BUILDER_DEFINITIONS(BlobPartial, Blob, ObjectPartial)

BlobPartial::Builder::Builder() : ObjectPartial::Builder(new Blob()) {}

[[maybe_unused]] bool g_init_Blob =
    ObjectFactory::registerCloneFunction(BlobPartial::staticInprocId(), &BlobPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), BlobPartial::staticInprocId());

} // namespace orvek
