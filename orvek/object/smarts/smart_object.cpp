/*
 * Passes the four merge operations of a smart object on to the shared merge runners under the kind
 * smartObject, and builds smart objects for callers that need no time stamp. No rule is applied
 * here.
 */
#include "orvek/object/smarts/smart_object.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

qv::ECode SmartObject::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                 ObjectSPtr& result) {
    // The runner gets this object first and then the legs in the caller's order.
    QV_TRY(runMerge3way(EMergeKind::smartObject, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode SmartObject::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::smartObject, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode SmartObject::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::smartObject, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode SmartObject::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::smartObject, subject, shared_from_this(), result));
    return qv::ok;
}

SmartObjectSPtr SmartObjectFactory::create(const ObjectPartial::ESourceId& source, const DescriptorSPtr& descriptor,
                                           const SmartObjectPartial::EType& type, const ObjectSPtr& object) {
    // The time stamp's setter is not called, so the field stays unset; a caller that needs one has
    // to use the builder directly.
    return SmartObjectPartial::Builder()
        .set_source(source)
        .set_descriptor(descriptor)
        .set_type(type)
        .set_object(object)
        .finalize();
}

} // namespace orvek
