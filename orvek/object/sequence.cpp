/*
 * Turns each merge case into one three-way run, so the cases differ only in which place this
 * sequence takes: base in merge3way and merge2way, leg 1 in mergeTwins, and the place named by
 * source() in mergeSingle.
 */
#include "orvek/object/sequence.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

SequenceSPtr Sequence::emptyCopy() const {
    SequencePartial::Builder builder(*this);
    builder.mutable_values()->clear();
    builder.clear_rangeManager();
    return builder.finalize();
}

qv::ECode Sequence::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                              ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::sequence, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

// The leg goes in as leg 1 whatever its own source() says; only mergeSingle looks at a source.
qv::ECode Sequence::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::sequence, subject, shared_from_this(), leg, emptyCopy(), result));
    return qv::ok;
}

// Against an empty base, the items of both legs count as insertions.
qv::ECode Sequence::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::sequence, subject, emptyCopy(), shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode Sequence::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    // A sequence made by a merge, or never given a source, fills no place.
    const ObjectSPtr self = shared_from_this();
    // With source() leg1, for example, base and leg2 become two separate empty copies, so all
    // items look inserted by leg 1.
    const ObjectSPtr base = source() == ESourceId::base() ? self : emptyCopy();
    const ObjectSPtr leg1 = source() == ESourceId::leg1() ? self : emptyCopy();
    const ObjectSPtr leg2 = source() == ESourceId::leg2() ? self : emptyCopy();
    QV_TRY(runMerge3way(EMergeKind::sequence, subject, base, leg1, leg2, result));
    return qv::ok;
}

} // namespace orvek
