/*
 * Routes merge calls to functions held in a table with one entry for each kind. Registration fills
 * an entry, and the run functions look up one operation in it and return its answer unchanged. The
 * table has no lock, so registration must be over before merges run on other threads.
 */
#include "orvek/object/merge_algorithms.h"

#include "core/error/qverror.h"

#include <cassert>
#include <utility>

namespace orvek {

namespace {

// Constant-initialised, so registrations from any static initialiser find it ready.
MergeAlgorithm gAlgorithms[static_cast<int>(EMergeKind::count)];

// Calls a kind's registered operation with the arguments.
template <class Operation, class... Args>
qv::ECode run(EMergeKind kind, Operation MergeAlgorithm::*operation, const char* name, Args&&... args) {
    // The member pointer picks one operation out of the entry. A null one is not replaced by
    // another: a kind with only merge3way set gets qv::notImplemented from runMerge2way. The name
    // serves the error message alone.
    const Operation function = gAlgorithms[static_cast<int>(kind)].*operation;
    if (!function)
        return QV_FAIL(qv::notImplemented,
                       qv::withDetails("no merge algorithm is registered", {{"operation", name}}).c_str());
    return function(std::forward<Args>(args)...);
}

} // namespace

bool registerMergeAlgorithm(EMergeKind kind, const MergeAlgorithm& algorithm) {
    assert(kind < EMergeKind::count && "a merge kind");
    // Replaces the whole entry, so a second registration also clears operations that it leaves
    // null.
    gAlgorithms[static_cast<int>(kind)] = algorithm;
    // The constant result lets a static bool's initialiser make the call.
    return true;
}

qv::ECode runMerge3way(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                       const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    return run(kind, &MergeAlgorithm::merge3way, "merge3way", subject, base, leg1, leg2, out);
}

qv::ECode runMerge2way(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                       const ObjectSPtr& leg, ObjectSPtr& out) {
    return run(kind, &MergeAlgorithm::merge2way, "merge2way", subject, base, leg, out);
}

qv::ECode runMergeTwins(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                        const ObjectSPtr& leg2, ObjectSPtr& out) {
    return run(kind, &MergeAlgorithm::mergeTwins, "mergeTwins", subject, leg1, leg2, out);
}

qv::ECode runMergeSingle(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object,
                         ObjectSPtr& out) {
    return run(kind, &MergeAlgorithm::mergeSingle, "mergeSingle", subject, object, out);
}

} // namespace orvek
