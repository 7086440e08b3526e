#include "orvek/object/smarts/smart_date.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

// This date is the base here and in merge2way. shared_from_this() needs an object already owned by
// a shared_ptr, such as one that finalize() returned.
qv::ECode SmartDate::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                               ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::smartDate, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode SmartDate::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::smartDate, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode SmartDate::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::smartDate, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode SmartDate::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::smartDate, subject, shared_from_this(), result));
    return qv::ok;
}

// Nothing is checked here: a type of 0 is passed on like the others and shows up only when a merge
// fails.
SmartDateSPtr SmartDateFactory::create(const ObjectPartial::ESourceId& source, const DescriptorSPtr& descriptor,
                                       const SmartDatePartial::EType& type, const boost::posix_time::ptime& value) {
    return SmartDatePartial::Builder()
        .set_source(source)
        .set_descriptor(descriptor)
        .set_type(type)
        .set_value(value)
        .finalize();
}

} // namespace orvek
