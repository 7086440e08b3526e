#ifndef DOVETEL_ORVEK_ALGORITHM_GROUP_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_GROUP_MERGE_H

// Merges three versions of a group member by member, each member by its own
// merge on the engine pool: all at once under the parallel contract, one
// after the other under the serial contract (read from the base). A member
// whose merge fails is settled through the merge subject and its resolution
// packed into its place. Reached through the merge operations of Group,
// which put a group of empty members in each missing place.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class GroupMerge {
public:
    // On success `out` is a new group (source merger, the base's descriptor)
    // with the merged members in position order. qv::null for a missing version,
    // qv::mismatch for one that is not a group, qv::unable when the member counts differ;
    // a member rejected with qv::reject, or one that ran out of memory
    // (qv::allocationFailed), ends the merge with that code. Every member merge
    // started has finished when this returns.
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
};

} // namespace orvek

#endif
