/*
 * Defines the group's generated members and registers its clone function and its link to the root
 * type during static initialisation; if the first registration returns false, the second is
 * skipped.
 */
#include "orvek/object/group-partial.h"

#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(GroupPartial, Group, "orvek.object.Group")
ORVEK_BUILDER_DEFINITIONS(GroupPartial, Group, ObjectPartial)

GroupPartial::Builder::Builder() : ObjectPartial::Builder(new Group()) {}

[[maybe_unused]] bool g_init_Group =
    ObjectFactory::registerCloneFunction(GroupPartial::staticInprocId(), &GroupPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), GroupPartial::staticInprocId());

} // namespace orvek
