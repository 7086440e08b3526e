/*
 * Routes a three-way merge of sequences and prepares the item lists that the two merges diff.
 * Control enters at merge3way, which casts the versions and hands them to one merge; that merge
 * then calls back here for its items. The trackable merge takes them unfolded, while the basic
 * merge takes them with ranges folded and later uses updateRange to get from diff positions back
 * to item indexes. Nothing is kept between calls.
 */
#include "orvek/algorithm/sequence_merge.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/range_manager.h"
#include "orvek/algorithm/sequence_merge_basic.h"
#include "orvek/algorithm/sequence_merge_trackable.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"

#include <algorithm>
#include <string>
#include <utility>

namespace orvek {

namespace {

// Null is qv::null; another kind of object is qv::unexpected.
qv::ECode asSequence(const ObjectSPtr& object, SequenceSPtr& sequence) {
    if (!object)
        return QV_FAIL(qv::null, nullptr);
    if (!ObjectFactory::isA(*object, SequencePartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, "a version of a sequence is no sequence");
    sequence = SequencePartial::downcast(object);
    return qv::ok;
}

} // namespace

qv::ECode SequenceMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                   const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    SequenceSPtr b, l1, l2;
    // The casts come before the choice of merge because the base's properties are read through b;
    // the first version that fails ends the call with out untouched.
    QV_TRY(asSequence(base, b));
    QV_TRY(asSequence(leg1, l1));
    QV_TRY(asSequence(leg2, l2));
    // The base alone decides; the legs' properties are not looked at.
    if (b->properties().has(SequencePartial::EProperties::trackable()))
        QV_TRY(SequenceMergeTrackable_merge3way(subject, b, l1, l2, out));
    else
        QV_TRY(SequenceMergeBasic_merge3way(subject, b, l1, l2, out));
    return qv::ok;
}

qv::ECode SequenceMerge::getMergeVector(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& sequence,
                                        std::vector<BlobSPtr>& out) {
    if (!subject) {
        out = sequence->values();
        return qv::ok;
    }
    QV_TRY(subject->preprocessBlobs(sequence->values(), out));
    return qv::ok;
}

qv::ECode SequenceMerge::getRangeMergeVector(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& sequence,
                                             const DescriptorSPtr& descriptor, std::vector<BlobSPtr>& out) {
    QV_TRY(getMergeVector(subject, sequence, out));
    const RangeManagerSPtr& manager = sequence->rangeManager();
    if (!manager || manager->ranges().empty())
        return qv::ok;
    // Ranges ascend and never touch, so only the last one can reach past the items.
    const unsigned long last = manager->ranges().rbegin()->upper();
    // Checked before folding, since the loop builds iterators from the range bounds and would run
    // past the end of out. It also catches a range over an empty sequence.
    if (last >= out.size()) {
        return QV_FAIL(qv::unexpected, qv::withDetails("a range reaches past the last item of its sequence",
                                                       {{"last", std::to_string(last)},
                                                        {"items", std::to_string(out.size())}})
                                           .c_str());
    }
    // Range bounds are indexes into the unfolded items, so the result is built apart: folding in
    // place would shift the items of later ranges. With items 0 to 7 and ranges 1-3 and 5-6, it
    // becomes 0, [1-3], 4, [5-6], 7.
    std::vector<BlobSPtr> folded;
    folded.reserve(out.size());
    std::size_t next = 0;
    for (const RangeManager::Range& range : manager->ranges()) {
        folded.insert(folded.end(), out.begin() + static_cast<std::ptrdiff_t>(next),
                      out.begin() + static_cast<std::ptrdiff_t>(range.lower()));
        ComplexBlob::Builder run;
        // The descriptor is how the basic merge later recognises a folded range and unfolds it.
        run.set_descriptor(descriptor);
        run.mutable_blobs()->assign(out.begin() + static_cast<std::ptrdiff_t>(range.lower()),
                                    out.begin() + static_cast<std::ptrdiff_t>(range.upper() + 1));
        folded.push_back(run.finalize());
        next = range.upper() + 1;
    }
    // Adds nothing when the last range ends on the last item, as next then equals the size.
    folded.insert(folded.end(), out.begin() + static_cast<std::ptrdiff_t>(next), out.end());
    out.swap(folded);
    return qv::ok;
}

qv::ECode SequenceMerge::getRangeMergeItems(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& sequence,
                                            const DescriptorSPtr& descriptor, std::vector<BlobSPtr>& out,
                                            const std::vector<BlobSPtr>*& items) {
    out.clear();
    const std::vector<BlobSPtr>& values = sequence->values();
    const RangeManagerSPtr& manager = sequence->rangeManager();
    const bool asTheyAre = (!manager || manager->ranges().empty()) &&
                           std::none_of(values.begin(), values.end(), MergeObjectsSubject::needsPreprocess);
    if (asTheyAre) {
        // Points into the sequence, which must outlive the use of items; on the other path out
        // must stay alive and unchanged instead.
        items = &values;
        return qv::ok;
    }
    QV_TRY(getRangeMergeVector(subject, sequence, descriptor, out));
    items = &out;
    return qv::ok;
}

// Walks the ranges in ascending order, tracking how many positions folding has removed so far.
// With ranges 1-3 and 5-6, region 3 to 4 becomes folded positions 2 to 3; the first range lies
// before it and moves it to 4 to 5, the second sits at folded position 3 and widens it to 4 to 6.
void SequenceMerge::updateRange(const RangeManagerSPtr& manager, unsigned long& from, unsigned long& to) {
    // Zero stays zero, as an unsigned decrement would wrap around.
    if (from > 0)
        --from;
    if (to > 0)
        --to;
    if (!manager)
        return;
    // Ranges are compared with the region's folded positions, so these are kept while from and to
    // grow.
    const unsigned long first = from, last = to;
    unsigned long folded = 0; // items of the ranges before the current one, less one item each
    for (const RangeManager::Range& range : manager->ranges()) {
        const unsigned long extra = range.upper() - range.lower();
        const unsigned long position = range.lower() - folded;
        if (position > last)
            break;
        // A range before the region shifts it; one inside widens it.
        if (position < first)
            from += extra;
        to += extra;
        folded += extra;
    }
}

} // namespace orvek
