#ifndef DOVETEL_ORVEK_ALGORITHM_CONFLICT_H
#define DOVETEL_ORVEK_ALGORITHM_CONFLICT_H

// What a merge could not settle: the kind of conflict, named by which
// versions exist, and the versions in the argument order of the observer
// operations of that kind. Every layer that handles conflicts takes one.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

#include <cassert>
#include <cstddef>

namespace orvek {

class Conflict {
public:
    // Also the conflict's event id in the merge-objects and policy notifiers.
    enum EKind : int {
        collision = 1,         // base, leg 1, leg 2
        missingChange = 2,     // base, the leg that has the object
        evilTwins = 3,         // leg 1, leg 2; no base
        unmergeableSingle = 4, // the only version
    };

    static Conflict ofCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2) {
        return Conflict(collision, base, leg1, leg2);
    }
    static Conflict ofMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg) {
        return Conflict(missingChange, base, leg, ObjectSPtr());
    }
    static Conflict ofEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2) {
        return Conflict(evilTwins, leg1, leg2, ObjectSPtr());
    }
    static Conflict ofUnmergeableSingle(const ObjectSPtr& object) {
        return Conflict(unmergeableSingle, object, ObjectSPtr(), ObjectSPtr());
    }
    // The conflict of whichever versions exist (at least one must): all
    // three collide; the base and one leg miss a change; the legs alone are
    // evil twins; one version alone is an unmergeable single.
    static Conflict of(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2);

    EKind kind() const { return kind_; }
    // The versions the kind takes: 3, 2, 2 or 1.
    std::size_t count() const { return kind_ == collision ? 3 : kind_ == unmergeableSingle ? 1 : 2; }
    // Version `i` in argument order; empty past count().
    const ObjectSPtr& version(std::size_t i) const {
        assert(i < 3 && "a conflict holds at most three versions");
        return versions_[i];
    }
    // The same kind over other versions (the explained ones, say).
    Conflict with(const ObjectSPtr& first, const ObjectSPtr& second, const ObjectSPtr& third) const {
        return Conflict(kind_, first, second, third);
    }
    // Whether the first version is the base's.
    bool hasBase() const { return kind_ == collision || kind_ == missingChange; }
    // "collision", "missing change", "evil twins" or "single version".
    const char* name() const;

    // Merges the versions with the first one's operation for the kind
    // (merge3way, merge2way, mergeTwins or mergeSingle) and answers what it
    // answers, adding no location line.
    [[nodiscard]] qv::ECode merge(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& out) const;

private:
    Conflict(EKind kind, const ObjectSPtr& first, const ObjectSPtr& second, const ObjectSPtr& third)
        : kind_(kind), versions_{first, second, third} {}

    EKind kind_;
    ObjectSPtr versions_[3];
};

} // namespace orvek

#endif
