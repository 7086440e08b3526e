#ifndef DOVETEL_ORVEK_ALGORITHM_SET_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_SET_MERGE_H

// Merges versions of a set by value, without a diff: equal items (same
// checksum, or none, and equal by isEqual) form one class, and the set's
// kind says how the versions are joined. A set merge raises no conflict.
// Items come out in the order their class was first met, so the same
// inputs always give the same set. Reached through the merge operations of
// Set, which pass the set itself first.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class SetMerge {
public:
    // The versions must be sets (null: qv::null) of one kind, uniqueness and
    // properties (else qv::mismatch). Consolidation: the union of the legs;
    // complete consolidation: of all versions; kind 3: the versions' items
    // one after the other; classification: a weighted vote. Another kind:
    // qv::impossible; a union of another uniqueness: qv::impossible "unknown set uniqueness".
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
    [[nodiscard]] static qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg, ObjectSPtr& out);
    [[nodiscard]] static qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                              const ObjectSPtr& leg2, ObjectSPtr& out);
    // The union of the set's own items; a classification stays as it is.
    [[nodiscard]] static qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& set,
                                               ObjectSPtr& out);
};

} // namespace orvek

#endif
