/*
 * Picks the merge operation that fits the versions of an object which exist, runs operations as
 * pool tasks, and passes a prepared result to an observer. merge3Objects makes a virtual call on
 * the base, or on a leg if there is no base, so that version's runtime type decides the algorithm.
 * The async variants skip this choice: their caller has already picked the operation. Subscribing
 * and notifying meet in the notifier kept in extra_, which exists only after a first subscription.
 */
#include "orvek/object/object.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/object/i_object_observer.h"
#include "orvek/system/global_thread_pool.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <cassert>
#include <ostream>

namespace orvek {

Object::Object() = default;
// The owner link of boost::enable_shared_from_this is not copied, so a fresh copy has no working
// shared_from_this until a shared_ptr owns it.
Object::Object(const Object& other) = default;
Object& Object::operator=(const Object& other) = default;
Object::~Object() = default;

qv::ECode Object::merge3way(const MergeObjectsSubjectSPtr&, const ObjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode Object::merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode Object::mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode Object::mergeSingle(const MergeObjectsSubjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode Object::dump(std::ostream& out) const {
    out << "(object contents unknown)\n";
    return qv::ok;
}

qv::ECode Object::merge3Objects(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& result) {
    // Emptied before the inputs are tested, so result must not be the same variable as base, leg1
    // or leg2.
    result.reset();
    if (base) {
        if (leg1 && leg2) {
            QV_TRY(base->merge3way(subject, leg1, leg2, result));
        } else if (leg1) {
            QV_TRY(base->merge2way(subject, leg1, result));
        } else if (leg2) {
            // The same call as for leg 1: merge2way is not told which leg it was given.
            QV_TRY(base->merge2way(subject, leg2, result));
        } else {
            QV_TRY(base->mergeSingle(subject, result));
        }
    } else if (leg1 && leg2) {
        QV_TRY(leg1->mergeTwins(subject, leg2, result));
    } else if (leg1) {
        QV_TRY(leg1->mergeSingle(subject, result));
    } else if (leg2) {
        QV_TRY(leg2->mergeSingle(subject, result));
    }
    return qv::ok;
}

namespace {

tpool::ThreadPool& pool() {
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");
    return *gThreadPool;
}

} // namespace

TaskFuture Object::async_merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                   const ObjectSPtr& leg2, ObjectSPtr& result) {
    // The bind copies the shared pointers but would also copy result, and the task would then fill
    // that copy; boost::ref makes it write the caller's variable. The call through the member
    // pointer is still virtual.
    return pool().schedule(
        boost::bind(&Object::merge3way, shared_from_this(), subject, leg1, leg2, boost::ref(result)));
}

TaskFuture Object::async_merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                   ObjectSPtr& result) {
    return pool().schedule(boost::bind(&Object::merge2way, shared_from_this(), subject, leg, boost::ref(result)));
}

TaskFuture Object::async_mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                    ObjectSPtr& result) {
    return pool().schedule(
        boost::bind(&Object::mergeTwins, shared_from_this(), subject, other, boost::ref(result)));
}

TaskFuture Object::async_mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    return pool().schedule(boost::bind(&Object::mergeSingle, shared_from_this(), subject, boost::ref(result)));
}

qv::ECode Object::subscribe(const IObjectObserverSPtr& observer) {
    // A reference into the stored Extra, so the notifier made below stays with the object. Clones
    // taken before this point have no notifier and make their own.
    boost::shared_ptr<nfr::LightWeakNotifier<IObjectObserver>>& notifier = extra_.made().notifier;
    if (!notifier)
        notifier = boost::make_shared<nfr::LightWeakNotifier<IObjectObserver>>();
    QV_TRY(notifier->subscribe(observer));
    return qv::ok;
}

namespace {

qv::ECode callOnPrepared(IObjectObserver* observer, const ObjectSPtr& merged) {
    return observer->onPrepared(merged);
}

} // namespace

qv::ECode Object::notifyPrepared(const ObjectSPtr& merged) const {
    // Read with get(), not made(), so an object without an observer allocates nothing here.
    const Extra* extra = extra_.get();
    if (!extra || !extra->notifier)
        return qv::ok;
    QV_TRY(extra->notifier->dispatch(0, boost::bind(&callOnPrepared, boost::placeholders::_1, merged)));
    return qv::ok;
}

std::vector<ObjectSPtr>::const_iterator Object::findDesc(const std::vector<ObjectSPtr>& objects,
                                                         const DescriptorSPtr& descriptor) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // Compares pointers: a descriptor with equal contents at another address does not match,
        // and a null descriptor finds the first object that has none.
        if (*it && (*it)->descriptor() == descriptor)
            return it;
    }
    return objects.end();
}

} // namespace orvek
