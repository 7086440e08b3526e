/*
 * Generates the common code of the complex blob field layer and its builder, and registers the
 * type with the object factory during static initialisation.
 */
#include "orvek/object/complex_blob-partial.h"

#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(ComplexBlobPartial, ComplexBlob, "orvek.object.ComplexBlob")
ORVEK_BUILDER_DEFINITIONS(ComplexBlobPartial, ComplexBlob, BlobPartial)

ComplexBlobPartial::Builder::Builder() : BlobPartial::Builder(new ComplexBlob()) {}

// The chain stops at the first call that returns false, so later relationships would then stay
// unregistered. The ancestor is the first argument.
[[maybe_unused]] bool g_init_ComplexBlob =
    ObjectFactory::registerCloneFunction(ComplexBlobPartial::staticInprocId(), &ComplexBlobPartial::clone) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), ComplexBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), ComplexBlobPartial::staticInprocId());

} // namespace orvek
