/*
 * Carries questions and notices from the merge algorithms to three separate lists of observers and
 * brings back the first useful answer. A conflict is put to the policies, then to the
 * merge-objects observers if still undecided; its versions are then told of the result, and
 * resolve goes on to have that result packed. Requests that need an answer fall back to
 * qv::notFound when nobody takes them, while policy offers and conflict notices fall back to
 * qv::ok. Observers must therefore be subscribed before the first request that depends on them.
 */
#include "orvek/algorithm/merge_objects_subject.h"

#include "orvek/object/blob.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <utility>

namespace orvek {

namespace {

// A conflict's kind is its event id in both notifiers.
constexpr bool sameIds(int objectsEvent, int policyEvent, Conflict::EKind kind) {
    return objectsEvent == kind && policyEvent == kind;
}
// notify uses one number, the conflict's kind, as the event id for both notifiers. Renumbering one
// of the enums alone would send questions under the wrong event, so the build stops instead.
static_assert(sameIds(EMergeObjectsEvent::collision, EMergePolicyEvent::collision, Conflict::collision) &&
                  sameIds(EMergeObjectsEvent::missingChange, EMergePolicyEvent::missingChange,
                          Conflict::missingChange) &&
                  sameIds(EMergeObjectsEvent::evilTwins, EMergePolicyEvent::evilTwins, Conflict::evilTwins) &&
                  sameIds(EMergeObjectsEvent::unmergeableSingle, EMergePolicyEvent::unmergeableSingle,
                          Conflict::unmergeableSingle),
              "conflict kinds and event ids differ");

// The policy's operation for the kind of conflict.
qv::ECode ask(IMergePolicyObserver& policy, const Conflict& conflict, bool& handled, ObjectSPtr& out) {
    // Versions are numbered in the order the Conflict was made with: for a missing change 0 is the
    // base and 1 the remaining leg, for evil twins 0 is leg 1 and 1 is leg 2.
    const ObjectSPtr& first = conflict.version(0);
    switch (conflict.kind()) {
    case Conflict::collision:
        return policy.onCollision(first, conflict.version(1), conflict.version(2), handled, out);
    case Conflict::missingChange:
        return policy.onMissingChange(first, conflict.version(1), handled, out);
    case Conflict::evilTwins:
        return policy.onEvilTwins(first, conflict.version(1), handled, out);
    case Conflict::unmergeableSingle:
        return policy.onUnmergeableSingle(first, handled, out);
    }
    // Reached only when the kind holds a value outside the four enumerators. With no default
    // label, compilers can warn when a new kind is left out of the switch.
    return QV_FAIL(qv::impossible, "unknown conflict kind");
}

// The merge-objects observer's operation for the kind of conflict.
qv::ECode ask(IMergeObjectsObserver& observer, const Conflict& conflict, ObjectSPtr& out) {
    const ObjectSPtr& first = conflict.version(0);
    switch (conflict.kind()) {
    case Conflict::collision:
        return observer.onCollision(first, conflict.version(1), conflict.version(2), out);
    case Conflict::missingChange:
        return observer.onMissingChange(first, conflict.version(1), out);
    case Conflict::evilTwins:
        return observer.onEvilTwins(first, conflict.version(1), out);
    case Conflict::unmergeableSingle:
        return observer.onUnmergeableSingle(first, out);
    }
    return QV_FAIL(qv::impossible, "unknown conflict kind");
}

} // namespace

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

// The result is whatever the deciding observer wrote to `out`, which is not emptied here first;
// resolve passes a fresh pointer.
qv::ECode MergeObjectsSubject::notify(const Conflict& conflict, ObjectSPtr& out) const {
    const int event = conflict.kind();
    bool handled = false;
    // The qv::ok fallback makes having no policy, or none that is interested, a normal outcome, so
    // the request moves on to the merge-objects observers.
    QV_TRY(policies_.findFirstInterested(
        event,
        [&conflict, &handled, &out](IMergePolicyObserver* policy) { return ask(*policy, conflict, handled, out); },
        qv::ok));
    // The flag decides, not `out`: a policy may settle a conflict with an empty result, for
    // instance to leave the object out, and the merge-objects observers are then not asked.
    if (!handled) {
        QV_TRY(mergeObjects_.findFirstInterested(
            event, [&conflict, &out](IMergeObjectsObserver* observer) { return ask(*observer, conflict, out); },
            qv::notFound));
    }
    // All three versions are passed whatever the kind; the empty ones are skipped in
    // notifyPrepared.
    QV_TRY(notifyPrepared(conflict.version(0), conflict.version(1), conflict.version(2), out));
    return qv::ok;
}

// `merged` and `out` must be different variables, because the reset would otherwise empty the
// object before it is offered.
qv::ECode MergeObjectsSubject::notifyPackage(const ObjectSPtr& merged, ObjectSPtr& out) const {
    out.reset();
    QV_TRY(policies_.findFirstInterested(
        EMergePolicyEvent::package,
        [merged, &out](IMergePolicyObserver* policy) { return policy->onPackage(merged, out); }, qv::ok));
    // Policies have no handled flag for packing, so a filled `out` is the sign that one of them
    // packed. This is why `out` has to be emptied at the start: an old value would pass for a
    // policy's answer.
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

// The unpacked result stays in a local pointer, since notifyPackage empties its output before
// reading its input's content. If notify fails, nothing is packed and `out` is left as it was.
qv::ECode MergeObjectsSubject::resolve(const Conflict& conflict, ObjectSPtr& out) const {
    ObjectSPtr resolved;
    QV_TRY(notify(conflict, resolved));
    QV_TRY(notifyPackage(resolved, out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::resolve(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                       ObjectSPtr& out) const {
    // Emptied first so that three missing versions give an empty result with qv::ok. `out` must
    // not be one of the three arguments, or that version would be lost before the conflict is
    // built.
    out.reset();
    if (base || leg1 || leg2)
        QV_TRY(resolve(Conflict::of(base, leg1, leg2), out));
    return qv::ok;
}

qv::ECode MergeObjectsSubject::notifyConflict(std::size_t first, std::size_t second,
                                              const std::vector<BlobSPtr>& blobs) const {
    // A notice asks for no answer, so the fallback is qv::ok and a merge can run without activity
    // observers.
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
    // Uses dispatch where the requests use findFirstInterested: a drop is news for all
    // merge-objects observers, not a question that one of them settles.
    QV_TRY(mergeObjects_.dispatch(EMergeObjectsEvent::drop,
                                  [object](IMergeObjectsObserver* observer) { return observer->onDrop(object); }));
    return qv::ok;
}

// The overloads for two and three sources go through this one, so its empty check lets callers
// pass missing versions without testing them.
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
    // A failure for source1 returns before source2 and source3 are told; sources already told are
    // not called back.
    QV_TRY(notifyPrepared(source1, result));
    QV_TRY(notifyPrepared(source2, result));
    QV_TRY(notifyPrepared(source3, result));
    return qv::ok;
}

bool MergeObjectsSubject::needsPreprocess(const BlobSPtr& blob) {
    // The pointer is tested before its properties are read, so an empty blob answers false and
    // preprocessBlob hands it through.
    return blob && blob->properties().has(BlobPartial::EProperties::preprocess());
}

qv::ECode MergeObjectsSubject::preprocessBlob(const BlobSPtr& blob, BlobSPtr& out) {
    if (needsPreprocess(blob)) {
        // The observer answers with a general object, hence the separate pointer that is then
        // downcast to a blob. On failure `out` is not touched.
        ObjectSPtr preprocessed;
        QV_TRY(notifyPreprocess(blob, preprocessed));
        out = BlobPartial::downcast(preprocessed);
        return qv::ok;
    }
    out = blob;
    return qv::ok;
}

// `out` must be a different vector from `blobs`, as it is cleared before the input is read. Empty
// pointers keep their place, so on success out[i] belongs to blobs[i]. If the third of five blobs
// fails, `out` is left with the first two.
qv::ECode MergeObjectsSubject::preprocessBlobs(const std::vector<BlobSPtr>& blobs, std::vector<BlobSPtr>& out) {
    out.clear();
    out.reserve(blobs.size());
    for (const BlobSPtr& blob : blobs) {
        BlobSPtr prepared;
        QV_TRY(preprocessBlob(blob, prepared));
        out.push_back(std::move(prepared));
    }
    return qv::ok;
}

} // namespace orvek
