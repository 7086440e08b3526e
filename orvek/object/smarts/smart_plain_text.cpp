/*
 * Passes the four merge operations of a smart plain text on to the shared merge runners under the
 * kind smartPlainText. The rule, delimiter and parameter are not looked at here; they travel
 * inside the objects.
 */
#include "orvek/object/smarts/smart_plain_text.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

qv::ECode SmartPlainText::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                    const ObjectSPtr& leg2, ObjectSPtr& result) {
    // shared_from_this hands the runner a shared pointer to this object, so the object must
    // already be owned by one.
    QV_TRY(runMerge3way(EMergeKind::smartPlainText, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode SmartPlainText::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::smartPlainText, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode SmartPlainText::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                     ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::smartPlainText, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode SmartPlainText::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::smartPlainText, subject, shared_from_this(), result));
    return qv::ok;
}

} // namespace orvek
