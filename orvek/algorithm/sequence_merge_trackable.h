#ifndef DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_TRACKABLE_H
#define DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_TRACKABLE_H

// The merge of sequences whose base is trackable (such as the numbered
// parts of a package). It diffs the items as they are (no ranges, no
// detailed merges), also compares the two legs' versions of the items both
// kept, and makes every merged item a SourcesMergedBlob that keeps each
// version of the item the base and the legs hold: the base's first, then
// leg 1's, then leg 2's, each once. An item whose metadata is a blob (its
// companion) counts as changed by a leg that changed the companion only
// when the other leg removed the item outright (without an addition of its
// own in that run of changes): the keeping leg's version then comes back
// as its addition beside the removal, a conflict.

#include "orvek/algorithm/sequence_diff.h"

namespace orvek {

class Sequence;
typedef boost::shared_ptr<Sequence> SequenceSPtr;

class SequenceMergeTrackable {
public:
    typedef SequenceDiffElement DiffElement2;
    typedef SequenceDiffCompare DiffCompare2;

    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                             const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out);
};

[[nodiscard]] qv::ECode SequenceMergeTrackable_merge3way(const MergeObjectsSubjectSPtr& subject,
                                                         const SequenceSPtr& base, const SequenceSPtr& leg1,
                                                         const SequenceSPtr& leg2, ObjectSPtr& out);

} // namespace orvek

#endif
