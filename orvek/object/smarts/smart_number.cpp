/*
 * Passes the four merge operations of a smart number on to the shared merge runners, which get the
 * kind smartNumber and this object ahead of the other versions. No rule is applied here.
 */
#include "orvek/object/smarts/smart_number.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

qv::ECode SmartNumber::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                 ObjectSPtr& result) {
    // shared_from_this needs an object that a shared pointer already owns, so merge only what a
    // builder has finalized.
    QV_TRY(runMerge3way(EMergeKind::smartNumber, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode SmartNumber::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::smartNumber, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode SmartNumber::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::smartNumber, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode SmartNumber::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::smartNumber, subject, shared_from_this(), result));
    return qv::ok;
}

} // namespace orvek
