#ifndef DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_SEQUENCE_MERGE_H

// The entry of every sequence merge: checks the three versions and runs the
// trackable merge when the base is trackable, the basic merge otherwise.
// Also turns a sequence into the items that are diffed: preprocessed, and
// with every range of its range manager folded into one complex blob.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

#include <vector>

namespace orvek {

class Blob;
class Sequence;
class RangeManager;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<Sequence> SequenceSPtr;
typedef boost::shared_ptr<RangeManager> RangeManagerSPtr;

class SequenceMerge {
public:
    // A missing version is qv::null, a version that is no sequence qv::unexpected; the
    // base's properties alone choose the merge. `out` is set on success only.
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);

    // The sequence's items; those with the `preprocess` property are
    // replaced through the subject (none are without a subject).
    [[nodiscard]] static qv::ECode getMergeVector(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& sequence,
                                                  std::vector<BlobSPtr>& out);
    // getMergeVector, then the items of each range replaced by one complex
    // blob of them carrying `descriptor`. A range past the last item is qv::unexpected.
    [[nodiscard]] static qv::ECode getRangeMergeVector(const MergeObjectsSubjectSPtr& subject,
                                                       const SequenceSPtr& sequence, const DescriptorSPtr& descriptor,
                                                       std::vector<BlobSPtr>& out);
    // The items getRangeMergeVector gives, without a copy where it would
    // change none: then the sequence's own values, and `out` stays empty.
    [[nodiscard]] static qv::ECode getRangeMergeItems(const MergeObjectsSubjectSPtr& subject,
                                                      const SequenceSPtr& sequence, const DescriptorSPtr& descriptor,
                                                      std::vector<BlobSPtr>& out,
                                                      const std::vector<BlobSPtr>*& items);
    // Turns the first and last folded position of a region (1-based, both
    // included) into the 0-based indexes of the first and last item it
    // covers; a region that begins or ends on a folded range covers all of
    // its items.
    static void updateRange(const RangeManagerSPtr& manager, unsigned long& from, unsigned long& to);
};

} // namespace orvek

#endif
