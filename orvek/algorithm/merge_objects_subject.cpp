#include "orvek/algorithm/merge_objects_subject.h"

#include "orvek/object/blob.h"

#include <boost/date_time/posix_time/ptime.hpp>

namespace orvek {

qv::ECode MergeObjectsSubject::subscribeMergeObjects(const IMergeObjectsObserverSPtr& observer) {
    QV_TRY(mergeObjects_.subscribe(observer));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::subscribeMergePolicy(const IMergePolicyObserverSPtr& observer) {
    QV_TRY(policies_.subscribe(observer));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::subscribeActivity(const IActivityObserverSPtr& observer) {
    QV_TRY(activity_.subscribe(observer));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyCollision(const ObjectSPtr& base, const ObjectSPtr& leg1,
                                               const ObjectSPtr& leg2, ObjectSPtr& out) const {
    bool handled = false;
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::collision,
        [base, leg1, leg2, &handled, &out](IMergePolicyObserver* policy) {
            return policy->onCollision(base, leg1, leg2, handled, out);
        },
        qv::ok));
    if (!handled) {
        QV_TRY(mergeObjects_.findFirstInterested(
            EMergeObjectsEvent::collision,
            [base, leg1, leg2, &out](IMergeObjectsObserver* observer) {
                return observer->onCollision(base, leg1, leg2, out);
            },
            qv::notFound));
    }
    QV_TRY(notifyPrepared(base, leg1, leg2, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg,
                                                   ObjectSPtr& out) const {
    bool handled = false;
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::missingChange,
        [base, leg, &handled, &out](IMergePolicyObserver* policy) {
            return policy->onMissingChange(base, leg, handled, out);
        },
        qv::ok));
    if (!handled) {
        QV_TRY(mergeObjects_.findFirstInterested(
            EMergeObjectsEvent::missingChange,
            [base, leg, &out](IMergeObjectsObserver* observer) { return observer->onMissingChange(base, leg, out); },
            qv::notFound));
    }
    QV_TRY(notifyPrepared(base, leg, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                               ObjectSPtr& out) const {
    bool handled = false;
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::evilTwins,
        [leg1, leg2, &handled, &out](IMergePolicyObserver* policy) {
            return policy->onEvilTwins(leg1, leg2, handled, out);
        },
        qv::ok));
    if (!handled) {
        QV_TRY(mergeObjects_.findFirstInterested(
            EMergeObjectsEvent::evilTwins,
            [leg1, leg2, &out](IMergeObjectsObserver* observer) { return observer->onEvilTwins(leg1, leg2, out); },
            qv::notFound));
    }
    QV_TRY(notifyPrepared(leg1, leg2, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) const {
    bool handled = false;
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::unmergeableSingle,
        [object, &handled, &out](IMergePolicyObserver* policy) {
            return policy->onUnmergeableSingle(object, handled, out);
        },
        qv::ok));
    if (!handled) {
        QV_TRY(mergeObjects_.findFirstInterested(
            EMergeObjectsEvent::unmergeableSingle,
            [object, &out](IMergeObjectsObserver* observer) { return observer->onUnmergeableSingle(object, out); },
            qv::notFound));
    }
    QV_TRY(notifyPrepared(object, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyPackage(const ObjectSPtr& merged, ObjectSPtr& out) const {
    out.reset();
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::package,
        [merged, &out](IMergePolicyObserver* policy) { return policy->onPackage(merged, out); }, qv::ok));
    if (!out) {
        QV_TRY(mergeObjects_.findFirstInterested(
            EMergeObjectsEvent::package,
            [merged, &out](IMergeObjectsObserver* observer) { return observer->onPackage(merged, out); },
            qv::notFound));
    }
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1,
                                                    const ObjectSPtr& leg2, ObjectSPtr& out) const {
    QV_TRY(mergeObjects_.findFirstInterested(
        EMergeObjectsEvent::newMergeThread,
        [base, leg1, leg2, &out](IMergeObjectsObserver* observer) {
            return observer->onNewMergeThread(base, leg1, leg2, out);
        },
        qv::notFound));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyPreprocess(const ObjectSPtr& object, ObjectSPtr& out) const {
    QV_TRY(mergeObjects_.findFirstInterested(
        EMergeObjectsEvent::preprocess,
        [object, &out](IMergeObjectsObserver* observer) { return observer->onPreprocess(object, out); },
        qv::notFound));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::requestCurrentDate(boost::posix_time::ptime& date) const {
    QV_TRY(mergeObjects_.findFirstInterested(
        EMergeObjectsEvent::needCurrentDate,
        [&date](IMergeObjectsObserver* observer) { return observer->onNeedCurrentDate(date); }, qv::notFound));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolveCollision(const ObjectSPtr& base, const ObjectSPtr& leg1,
                                                const ObjectSPtr& leg2, ObjectSPtr& out) const {
    ObjectSPtr resolved;
    QV_TRY(notifyCollision(base, leg1, leg2, resolved));
    QV_TRY(notifyPackage(resolved, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolveMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg,
                                                    ObjectSPtr& out) const {
    ObjectSPtr resolved;
    QV_TRY(notifyMissingChange(base, leg, resolved));
    QV_TRY(notifyPackage(resolved, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolveEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                                ObjectSPtr& out) const {
    ObjectSPtr resolved;
    QV_TRY(notifyEvilTwins(leg1, leg2, resolved));
    QV_TRY(notifyPackage(resolved, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolveUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) const {
    ObjectSPtr resolved;
    QV_TRY(notifyUnmergeableSingle(object, resolved));
    QV_TRY(notifyPackage(resolved, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolve(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                       ObjectSPtr& out) const {
    out.reset();
    if (base && leg1 && leg2) {
        QV_TRY(resolveCollision(base, leg1, leg2, out));
    } else if (base && (leg1 || leg2)) {
        QV_TRY(resolveMissingChange(base, leg1 ? leg1 : leg2, out));
    } else if (base) {
        QV_TRY(resolveUnmergeableSingle(base, out));
    } else if (leg1 && leg2) {
        QV_TRY(resolveEvilTwins(leg1, leg2, out));
    } else if (leg1 || leg2) {
        QV_TRY(resolveUnmergeableSingle(leg1 ? leg1 : leg2, out));
    }
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyConflict(std::size_t first, std::size_t second,
                                              const std::vector<BlobSPtr>& blobs) const {
    QV_TRY(activity_.findFirstInterested(
        EActivityEvent::blobConflict,
        [first, second, &blobs](IActivityObserver* observer) { return observer->onBlobConflict(first, second, blobs); },
        qv::ok));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyConflict(std::size_t first, std::size_t second,
                                              const std::vector<TextItemSPtr>& items) const {
    QV_TRY(activity_.findFirstInterested(
        EActivityEvent::textItemConflict,
        [first, second, &items](IActivityObserver* observer) {
            return observer->onTextItemConflict(first, second, items);
        },
        qv::ok));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyTextStyleConflict(std::size_t position) const {
    QV_TRY(activity_.findFirstInterested(
        EActivityEvent::textStyleConflict,
        [position](IActivityObserver* observer) { return observer->onTextStyleConflict(position); }, qv::ok));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyDropped(const ObjectSPtr& object) const {
    QV_TRY(mergeObjects_.dispatch(EMergeObjectsEvent::drop,
                                  [object](IMergeObjectsObserver* observer) { return observer->onDrop(object); }));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyPrepared(const ObjectSPtr& source, const ObjectSPtr& result) const {
    if (source)
        QV_TRY(source->notifyPrepared(result));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyPrepared(const ObjectSPtr& source1, const ObjectSPtr& source2,
                                              const ObjectSPtr& result) const {
    QV_TRY(notifyPrepared(source1, result));
    QV_TRY(notifyPrepared(source2, result));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyPrepared(const ObjectSPtr& source1, const ObjectSPtr& source2,
                                              const ObjectSPtr& source3, const ObjectSPtr& result) const {
    QV_TRY(notifyPrepared(source1, result));
    QV_TRY(notifyPrepared(source2, result));
    QV_TRY(notifyPrepared(source3, result));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::preprocessBlob(const BlobSPtr& blob, BlobSPtr& out) {
    if (blob && blob->properties().has(BlobPartial::EProperties::preprocess())) {
        ObjectSPtr preprocessed;
        QV_TRY(notifyPreprocess(blob, preprocessed));
        out = BlobPartial::downcast(preprocessed);
        return qv::ok;
    }
    out = blob;
    return qv::ok;
}

qv::ECode MergeObjectsSubject::preprocessBlobs(const std::vector<BlobSPtr>& blobs, std::vector<BlobSPtr>& out) {
    out.clear();
    out.reserve(blobs.size());
    for (const BlobSPtr& blob : blobs) {
        BlobSPtr prepared;
        QV_TRY(preprocessBlob(blob, prepared));
        out.push_back(prepared);
    }
    return qv::ok;
}

} // namespace orvek
