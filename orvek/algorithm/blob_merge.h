#ifndef DOVETEL_ORVEK_ALGORITHM_BLOB_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_BLOB_MERGE_H

// Merges leaf values by equality alone. The result is always one of the
// preprocessed inputs; qv::unable tells the caller that the versions conflict and
// must be settled through the merge subject. Reached through the merge
// operations of Blob, which pass the blob itself first.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class BlobMerge {
public:
    // Base equal to leg 1: leg 2's blob; legs equal or base equal to leg 2:
    // leg 1's; all three different: qv::unable. The three comparisons run on the
    // engine pool and the first equal answer decides.
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
    // The leg's blob, without comparing.
    [[nodiscard]] static qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg, ObjectSPtr& out);
    // Equal legs: leg 1's blob; otherwise qv::unable.
    [[nodiscard]] static qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                              const ObjectSPtr& leg2, ObjectSPtr& out);
    // The blob itself.
    [[nodiscard]] static qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object,
                                               ObjectSPtr& out);
};

} // namespace orvek

#endif
