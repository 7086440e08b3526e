/*
 * Gives smart plain texts their type's field-layer and builder code and registers the type with
 * the object factory during static initialization.
 */
#include "orvek/object/smarts/smart_plain_text-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_plain_text.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartPlainTextPartial, SmartPlainText, "orvek.object.smarts.SmartPlainText")
ORVEK_BUILDER_DEFINITIONS(SmartPlainTextPartial, SmartPlainText, ObjectPartial)

SmartPlainTextPartial::Builder::Builder() : ObjectPartial::Builder(new SmartPlainText()) {}

// Both steps need only the type's id and its clone function, so no smart plain text is created
// here.
[[maybe_unused]] bool g_init_SmartPlainText =
    ObjectFactory::registerCloneFunction(SmartPlainTextPartial::staticInprocId(), &SmartPlainTextPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartPlainTextPartial::staticInprocId());

} // namespace orvek
