/*
 * Gives smart objects their type's field-layer and builder code and registers the type with the
 * object factory during static initialization.
 */
#include "orvek/object/smarts/smart_object-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_object.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartObjectPartial, SmartObject, "orvek.object.smarts.SmartObject")
ORVEK_BUILDER_DEFINITIONS(SmartObjectPartial, SmartObject, ObjectPartial)

SmartObjectPartial::Builder::Builder() : ObjectPartial::Builder(new SmartObject()) {}

// The initializer runs for its side effects; a false from the clone registration skips the
// relationship.
[[maybe_unused]] bool g_init_SmartObject =
    ObjectFactory::registerCloneFunction(SmartObjectPartial::staticInprocId(), &SmartObjectPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartObjectPartial::staticInprocId());

} // namespace orvek
