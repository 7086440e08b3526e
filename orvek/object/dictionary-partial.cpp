/*
 * Generates the common code of the dictionary field layer and its builder, and registers
 * dictionaries with the object factory, as cloneable descendants of objects, while static
 * variables are initialised.
 */
#include "orvek/object/dictionary-partial.h"

#include "orvek/object/dictionary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(DictionaryPartial, Dictionary, "orvek.object.Dictionary")
ORVEK_BUILDER_DEFINITIONS(DictionaryPartial, Dictionary, ObjectPartial)

DictionaryPartial::Builder::Builder() : ObjectPartial::Builder(new Dictionary()) {}

[[maybe_unused]] bool g_init_Dictionary =
    ObjectFactory::registerCloneFunction(DictionaryPartial::staticInprocId(), &DictionaryPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), DictionaryPartial::staticInprocId());

} // namespace orvek
