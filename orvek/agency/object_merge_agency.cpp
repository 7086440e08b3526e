/*
 * Routes each kind of conflict through one path: the on... methods wrap their versions in a
 * Conflict, and decide checks the registry, calls the matching choose... method of the derived
 * class and reports the result if it counts. One mutex guards both the registry and the weak
 * subject pointer. It is released before a choice, a count test or a notification runs, so those
 * may call back into the agency.
 */
#include "orvek/agency/object_merge_agency.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/object.h"

#include <boost/thread/lock_guard.hpp>

namespace orvek {

qv::ECode ObjectMergeAgency::registerObject(const DescriptorSPtr& descriptor, const Predicate& predicate,
                                            const CountTest& counts) {
    boost::lock_guard<boost::mutex> lock(mutex_);
    registry_[descriptor] = Registration{predicate, counts};
    return qv::ok;
}

void ObjectMergeAgency::reportConflictsTo(const MergeObjectsSubjectSPtr& subject) {
    boost::lock_guard<boost::mutex> lock(mutex_);
    subject_ = subject;
}

qv::ECode ObjectMergeAgency::reportConflict() {
    MergeObjectsSubjectSPtr subject;
    {
        // Only the promotion to a shared pointer happens under the lock. The local pointer then
        // keeps the subject alive through the notification, and an expired or unset subject makes
        // this a successful no-op.
        boost::lock_guard<boost::mutex> lock(mutex_);
        subject = subject_.lock();
    }
    if (subject)
        QV_TRY(subject->notifyConflict(0, 0, std::vector<BlobSPtr>()));
    return qv::ok;
}

qv::ECode ObjectMergeAgency::accepts(const ObjectSPtr& object, CountTest* counts) {
    if (!object)
        return qv::notInterested;
    boost::lock_guard<boost::mutex> lock(mutex_);
    const auto entry = registry_.find(object->descriptor());
    if (entry == registry_.end())
        return qv::notInterested;
    if (entry->second.predicate && !entry->second.predicate(object))
        return qv::notInterested;
    // Copies the test out, so the caller can run it after the lock is gone and even if the
    // registration is replaced meanwhile.
    if (counts)
        *counts = entry->second.counts;
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                         bool& handled, ObjectSPtr& out) {
    return decide(Conflict::ofCollision(base, leg1, leg2), handled, out);
}

qv::ECode ObjectMergeAgency::onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, bool& handled,
                                             ObjectSPtr& out) {
    return decide(Conflict::ofMissingChange(base, leg), handled, out);
}

qv::ECode ObjectMergeAgency::onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, bool& handled,
                                         ObjectSPtr& out) {
    return decide(Conflict::ofEvilTwins(leg1, leg2), handled, out);
}

qv::ECode ObjectMergeAgency::onUnmergeableSingle(const ObjectSPtr& object, bool& handled, ObjectSPtr& out) {
    return decide(Conflict::ofUnmergeableSingle(object), handled, out);
}

qv::ECode ObjectMergeAgency::decide(const Conflict& conflict, bool& handled, ObjectSPtr& out) {
    CountTest counts;
    // Later versions are not checked against the registry. Since an empty object is refused,
    // `first` is never empty below, whereas the other versions may be.
    if (accepts(conflict.version(0), &counts) != qv::ok)
        return qv::notInterested;
    const ObjectSPtr& first = conflict.version(0);
    switch (conflict.kind()) {
    case Conflict::collision:
        QV_TRY(choose3way(first, conflict.version(1), conflict.version(2), out));
        break;
    case Conflict::missingChange:
        QV_TRY(choose2way(first, conflict.version(1), out));
        break;
    case Conflict::evilTwins:
        QV_TRY(chooseTwins(first, conflict.version(1), out));
        break;
    case Conflict::unmergeableSingle:
        QV_TRY(chooseSingle(first, out));
        break;
    }
    // Set only after the choice succeeded, and before reporting, so a failed report still leaves
    // the conflict marked as handled with `out` filled.
    handled = true;
    // For example, a collision registered with `always` is logged and reported once, while the
    // same collision registered with an empty test is settled silently.
    if (counts && conflict.kind() != Conflict::unmergeableSingle && counts(conflict)) {
        LGR_LOG(lgr::Warning) << "the " << conflict.name() << " of \"" << descriptorText(first->descriptor())
                              << "\" is settled by keeping one version; the conflict is counted";
        QV_TRY(reportConflict());
    }
    return qv::ok;
}

qv::ECode ObjectMergeAgency::onPackage(const ObjectSPtr& merged, ObjectSPtr& out) {
    // No count test is wanted here, hence the null; on refusal `out` stays untouched.
    if (accepts(merged, nullptr) != qv::ok)
        return qv::notInterested;
    out = merged;
    return qv::ok;
}

} // namespace orvek
