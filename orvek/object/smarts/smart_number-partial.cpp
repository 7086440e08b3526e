/*
 * Gives smart numbers their type's field-layer and builder code and registers the type with the
 * object factory during static initialization.
 */
#include "orvek/object/smarts/smart_number-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_number.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartNumberPartial, SmartNumber, "orvek.object.smarts.SmartNumber")
ORVEK_BUILDER_DEFINITIONS(SmartNumberPartial, SmartNumber, ObjectPartial)

SmartNumberPartial::Builder::Builder() : ObjectPartial::Builder(new SmartNumber()) {}

// The && stops at the first registration that returns false, so the relationship follows only a
// registered clone function.
[[maybe_unused]] bool g_init_SmartNumber =
    ObjectFactory::registerCloneFunction(SmartNumberPartial::staticInprocId(), &SmartNumberPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartNumberPartial::staticInprocId());

} // namespace orvek
