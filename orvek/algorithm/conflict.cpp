/*
 * Chooses a conflict kind from which versions are non-null, and later turns that kind back into a
 * merge call. Both steps rely on the argument order fixed by the factory functions. The first
 * version runs the operation and the remaining ones are its arguments.
 */
#include "orvek/algorithm/conflict.h"

#include "core/error/qverror.h"
#include "orvek/object/object.h"

namespace orvek {

Conflict Conflict::of(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2) {
    assert((base || leg1 || leg2) && "a conflict has at least one version");
    if (base && leg1 && leg2)
        return ofCollision(base, leg1, leg2);
    // The three-version case has already returned, so exactly one leg is present here.
    if (base && (leg1 || leg2))
        return ofMissingChange(base, leg1 ? leg1 : leg2);
    if (base)
        return ofUnmergeableSingle(base);
    if (leg1 && leg2)
        return ofEvilTwins(leg1, leg2);
    return ofUnmergeableSingle(leg1 ? leg1 : leg2);
}

const char* Conflict::name() const {
    // Indexed directly by kind, which starts at 1, so the empty entry only fills index 0.
    static const char* const names[] = {"", "collision", "missing change", "evil twins", "single version"};
    return names[kind_];
}

qv::ECode Conflict::merge(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& out) const {
    const ObjectSPtr& first = versions_[0];
    assert(first && "the first version of a conflict exists");
    switch (kind_) {
    case collision:
        return first->merge3way(subject, versions_[1], versions_[2], out);
    case missingChange:
        return first->merge2way(subject, versions_[1], out);
    case evilTwins:
        return first->mergeTwins(subject, versions_[1], out);
    case unmergeableSingle:
        return first->mergeSingle(subject, out);
    }
    return QV_FAIL(qv::impossible, "unknown conflict kind");
}

} // namespace orvek
