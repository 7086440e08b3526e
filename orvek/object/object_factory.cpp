/*
 * Keeps clone functions and ancestor pairs under type identifiers, so that code holding only an
 * Object reference can copy it as its runtime type or test what it is.
 */
#include "orvek/object/object_factory.h"

#include "orvek/object/object.h"

#include <cassert>

namespace orvek {

ObjectFactory& ObjectFactory::get() {
    // Built on the first call, so static initialisers in other sources can register in whatever
    // order they run.
    static ObjectFactory instance;
    return instance;
}

bool ObjectFactory::registerCloneFunction(InprocId typeId, CloneFunction clone) {
    get().cloneFunctions_[typeId] = clone;
    return true;
}

bool ObjectFactory::registerRelationship(InprocId ancestorId, InprocId typeId) {
    get().relationships_.insert(std::make_pair(ancestorId, typeId));
    return true;
}

bool ObjectFactory::isParent(InprocId ancestorId, InprocId typeId) {
    // With only (A, B) and (B, C) registered, (A, C) is not found: a type needs a pair for each of
    // its ancestors.
    const auto& pairs = get().relationships_;
    return pairs.find(std::make_pair(ancestorId, typeId)) != pairs.end();
}

bool ObjectFactory::isA(const Object& object, InprocId typeId) {
    const InprocId runtimeId = object.runtimeInprocId();
    return runtimeId == typeId || isParent(typeId, runtimeId);
}

bool ObjectFactory::isA(const ObjectSPtr& object, InprocId typeId) { return object && isA(*object, typeId); }

Object* ObjectFactory::cloneObject(const Object& from) {
    const auto& functions = get().cloneFunctions_;
    const auto it = functions.find(from.runtimeInprocId());
    assert(it != functions.end() && "a builder starts only from an object of a registered, instantiable type");
    if (it == functions.end())
        return nullptr;
    return it->second(from);
}

} // namespace orvek
