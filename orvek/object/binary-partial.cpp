/*
 * Defines what the macros declare for the abstract binary layer and its builder, and registers the
 * layer's two ancestors with the object factory while static objects are initialised.
 */
#include "orvek/object/binary-partial.h"

#include "orvek/object/binary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(BinaryPartial, Binary, "orvek.object.Binary")
ORVEK_BUILDER_DEFINITIONS(BinaryPartial, Binary, BlobPartial)

// Abstract: ancestor pairs only, no clone function.
[[maybe_unused]] bool g_init_Binary =
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), BinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), BinaryPartial::staticInprocId());

} // namespace orvek
