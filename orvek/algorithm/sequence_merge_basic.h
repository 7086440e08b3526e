#ifndef DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_BASIC_H
#define DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_BASIC_H

// The merge of sequences whose base is not trackable. Ranges are folded
// into single items before the diffs and unfolded in the result; items both
// legs kept stay, one leg's removals and insertions are applied, identical
// edits of both legs are taken once, and edits of the two legs that meet are
// kept side by side and flagged as conflicts. When the base names a
// subsequence descriptor, every stretch of two or more changes between
// items both legs kept is first offered to the merge subject as
// sub-sequences; a stretch that cannot be merged that way (qv::unable, qv::pointless) is
// merged item by item. The result is a new sequence of merged blobs.

#include "orvek/algorithm/sequence_diff.h"

namespace orvek {

class Sequence;
typedef boost::shared_ptr<Sequence> SequenceSPtr;

class SequenceMergeBasic {
public:
    typedef SequenceDiffElement DiffElement2;
    typedef SequenceDiffCompare DiffCompare2;

    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                             const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out);

    // Offers the entries `from` to `to` (0-based, both included) of the
    // ordered second-level script to the subject as one sub-sequence per
    // version that has items in the stretch. `merged` tells whether the
    // subject merged them; `items` then holds the merged items. A resolution
    // that gives no sequence is qv::unexpected.
    [[nodiscard]] static qv::ECode detailedMerge(const MergeObjectsSubjectSPtr& subject, const ChangeScript& script,
                                                 std::size_t from, std::size_t to, const EditScript& script1,
                                                 const EditScript& script2, const SequenceSPtr& base,
                                                 const SequenceSPtr& leg1, const SequenceSPtr& leg2, bool& merged,
                                                 std::vector<BlobSPtr>& items);
};

[[nodiscard]] qv::ECode SequenceMergeBasic_merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                                     const SequenceSPtr& leg1, const SequenceSPtr& leg2,
                                                     ObjectSPtr& out);

} // namespace orvek

#endif
