/*
 * Defines the field layer of sequences through the shared macros and, during static
 * initialization, enters the type in the object factory.
 */
#include "orvek/object/sequence-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SequencePartial, Sequence, "orvek.object.Sequence")
ORVEK_BUILDER_DEFINITIONS(SequencePartial, Sequence, ObjectPartial)

SequencePartial::Builder::Builder() : ObjectPartial::Builder(new Sequence()) {}

// The && chain registers the parent relationship only once the clone function's registration has
// returned true.
[[maybe_unused]] bool g_init_Sequence =
    ObjectFactory::registerCloneFunction(SequencePartial::staticInprocId(), &SequencePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SequencePartial::staticInprocId());

} // namespace orvek
