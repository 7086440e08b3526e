#ifndef DOVETEL_ORVEK_OBJECT_OBJECT_FACTORY_H
#define DOVETEL_ORVEK_OBJECT_OBJECT_FACTORY_H

// The process-wide registry of merge object types: a clone function per
// type identifier and the is-a pairs. Filled by static initialisers before
// main, read without a lock afterwards.

#include "orvek/object/object-partial.h"

#include <boost/functional/hash.hpp>

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orvek {

class ObjectFactory {
public:
    typedef Object* (*CloneFunction)(const Object& from);

    static ObjectFactory& get();

    // Stores (or replaces) the clone function of a type; true.
    static bool registerCloneFunction(InprocId typeId, CloneFunction clone);
    // Records that ancestorId is an ancestor of typeId; true.
    static bool registerRelationship(InprocId ancestorId, InprocId typeId);
    // True exactly when that pair was registered; no chain is walked.
    static bool isParent(InprocId ancestorId, InprocId typeId);

    // The is-a test: the object is of the type or of a registered descendant.
    static bool isA(const Object& object, InprocId typeId);
    static bool isA(const ObjectSPtr& object, InprocId typeId);

    // A new, unowned copy of `from` made by its runtime type's clone
    // function; null (and an assertion) when that type has none.
    static Object* cloneObject(const Object& from);

private:
    ObjectFactory() = default;

    std::unordered_map<InprocId, CloneFunction> cloneFunctions_;
    std::unordered_set<std::pair<InprocId, InprocId>, boost::hash<std::pair<InprocId, InprocId>>> relationships_;
};

} // namespace orvek

#endif
