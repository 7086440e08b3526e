/*
 * Defines the field layer of sets through the shared macros and, during static initialization,
 * makes the type known to the object factory.
 */
#include "orvek/object/set-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SetPartial, Set, "orvek.object.Set")
ORVEK_BUILDER_DEFINITIONS(SetPartial, Set, ObjectPartial)

SetPartial::Builder::Builder() : ObjectPartial::Builder(new Set()) {}

// A false result from the first registration skips the second.
[[maybe_unused]] bool g_init_Set =
    ObjectFactory::registerCloneFunction(SetPartial::staticInprocId(), &SetPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SetPartial::staticInprocId());

} // namespace orvek
