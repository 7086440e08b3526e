/*
 * Defines the field layer of smart dates through the shared macros and, during static
 * initialization, enters its clone function and its parent type in the object factory.
 */
#include "orvek/object/smarts/smart_date-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_date.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartDatePartial, SmartDate, "orvek.object.smarts.SmartDate")
ORVEK_BUILDER_DEFINITIONS(SmartDatePartial, SmartDate, ObjectPartial)

SmartDatePartial::Builder::Builder() : ObjectPartial::Builder(new SmartDate()) {}

// The parent type is entered only if the clone function was accepted.
[[maybe_unused]] bool g_init_SmartDate =
    ObjectFactory::registerCloneFunction(SmartDatePartial::staticInprocId(), &SmartDatePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartDatePartial::staticInprocId());

} // namespace orvek
