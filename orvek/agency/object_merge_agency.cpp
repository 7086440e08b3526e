#include "orvek/agency/object_merge_agency.h"

#include "orvek/object/object.h"

#include <boost/thread/lock_guard.hpp>

namespace orvek {

qv::ECode ObjectMergeAgency::registerObject(const DescriptorSPtr& descriptor, const Predicate& predicate) {
    boost::lock_guard<boost::mutex> lock(mutex_);
    registry_[descriptor] = predicate;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::accepts(const ObjectSPtr& object) {
    if (!object)
        return QV_FAIL(qv::notInterested, nullptr);
    boost::lock_guard<boost::mutex> lock(mutex_);
    const auto entry = registry_.find(object->descriptor());
    if (entry == registry_.end())
        return QV_FAIL(qv::notInterested, nullptr);
    if (entry->second && !entry->second(object))
        return QV_FAIL(qv::notInterested, nullptr);
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                         bool& handled, ObjectSPtr& out) {
    QV_TRY(accepts(base));
    QV_TRY(choose3way(base, leg1, leg2, out));
    handled = true;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, bool& handled,
                                             ObjectSPtr& out) {
    QV_TRY(accepts(base));
    QV_TRY(choose2way(base, leg, out));
    handled = true;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, bool& handled,
                                         ObjectSPtr& out) {
    QV_TRY(accepts(leg1));
    QV_TRY(chooseTwins(leg1, leg2, out));
    handled = true;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onUnmergeableSingle(const ObjectSPtr& object, bool& handled, ObjectSPtr& out) {
    QV_TRY(accepts(object));
    QV_TRY(chooseSingle(object, out));
    handled = true;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onPackage(const ObjectSPtr& merged, ObjectSPtr& out) {
    QV_TRY(accepts(merged));
    out = merged;
    return qv::ok;
}

} // namespace orvek
