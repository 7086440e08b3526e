#ifndef DOVETEL_ORVEK_ALGORITHM_DEPENDENCY_MANAGER_H
#define DOVETEL_ORVEK_ALGORITHM_DEPENDENCY_MANAGER_H

// Links between merge objects, each from a depender to a dependee, kept in
// both directions. The dictionary merge settles a depender before its
// dependees and refuses links that form a cycle. Objects are keyed by
// identity and kept alive by the manager. Not locked: a manager is filled
// by one thread and only read once the dictionary that holds it is built.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace orvek {

class DependencyManager {
public:
    struct IdentityHash {
        std::size_t operator()(const ObjectSPtr& object) const { return std::hash<const void*>()(object.get()); }
    };
    typedef std::unordered_set<ObjectSPtr, IdentityHash> ObjectSet;
    typedef std::unordered_map<ObjectSPtr, ObjectSet, IdentityHash> LinkMap;

    DependencyManager();

    // Records that `depender` depends on `dependee`; a link is stored once.
    // qv::null for an empty object.
    [[nodiscard]] qv::ECode addDependency(const ObjectSPtr& depender, const ObjectSPtr& dependee);
    // Removes one link; qv::null for an empty object, qv::notFound when it is not recorded.
    [[nodiscard]] qv::ECode removeDependency(const ObjectSPtr& depender, const ObjectSPtr& dependee);
    // Removes every link from and to the object; qv::null for an empty object.
    [[nodiscard]] qv::ECode removeAllDependenciesForObject(const ObjectSPtr& object);

    // Each depender with the objects it depends on.
    const LinkMap& getDependers() const { return dependers_; }
    // True while at least one recorded object depends on `object`.
    bool isDependee(const ObjectSPtr& object) const;
    // Whether `to` is reached from `from` by following links, however long the path.
    bool hasRecursiveDependency(const ObjectSPtr& from, const ObjectSPtr& to) const;
    // Whether the links form a cycle of any length (a self link included).
    bool hasCircular() const;

private:
    LinkMap dependers_; // depender -> its dependees
    LinkMap dependees_; // dependee -> its dependers
};

typedef boost::shared_ptr<DependencyManager> DependencyManagerSPtr;

} // namespace orvek

#endif
