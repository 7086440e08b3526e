#ifndef DOVETEL_ORVEK_ALGORITHM_MERGE_OBJECTS_SUBJECT_H
#define DOVETEL_ORVEK_ALGORITHM_MERGE_OBJECTS_SUBJECT_H

// The event hub of one merge run between the merge algorithms and the
// observers. Conflict requests go to the merge policies first, then to the
// merge-objects observers (the merge project); conflict notices go to the
// activity observers. Observers are held weakly and asked in subscription
// order; they are called in the thread that made the request.

#include "core/notifier/weak_notifier.h"
#include "orvek/algorithm/conflict.h"
#include "orvek/algorithm/i_activity_observer.h"
#include "orvek/algorithm/i_merge_objects_observer.h"
#include "orvek/algorithm/i_merge_policy_observer.h"
#include "orvek/configuration/text_merge_options.h"

namespace orvek {

class MergeObjectsSubject {
public:
    MergeObjectsSubject() = default;
    MergeObjectsSubject(const MergeObjectsSubject&) = delete;
    MergeObjectsSubject& operator=(const MergeObjectsSubject&) = delete;

    // qv::alreadyExists when the same live observer is subscribed again.
    [[nodiscard]] qv::ECode subscribeMergeObjects(const IMergeObjectsObserverSPtr& observer);
    [[nodiscard]] qv::ECode subscribeMergePolicy(const IMergePolicyObserverSPtr& observer);
    [[nodiscard]] qv::ECode subscribeActivity(const IActivityObserverSPtr& observer);

    // Policies first; the merge-objects observers (qv::notFound when none
    // takes it) only when no policy set handled. Then the versions are told
    // that `out` is prepared. A failure at any step ends the request.
    [[nodiscard]] qv::ECode notify(const Conflict& conflict, ObjectSPtr& out) const;
    [[nodiscard]] qv::ECode notifyCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                            ObjectSPtr& out) const {
        return notify(Conflict::ofCollision(base, leg1, leg2), out);
    }
    [[nodiscard]] qv::ECode notifyMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) const {
        return notify(Conflict::ofMissingChange(base, leg), out);
    }
    [[nodiscard]] qv::ECode notifyEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) const {
        return notify(Conflict::ofEvilTwins(leg1, leg2), out);
    }
    [[nodiscard]] qv::ECode notifyUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) const {
        return notify(Conflict::ofUnmergeableSingle(object), out);
    }

    // Empties `out`, offers `merged` to the policies and, when `out` is still
    // empty, to the merge-objects observers (qv::notFound when none takes it).
    [[nodiscard]] qv::ECode notifyPackage(const ObjectSPtr& merged, ObjectSPtr& out) const;
    // The merge-objects observers merge the triple and give its packed result.
    [[nodiscard]] qv::ECode notifyNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1,
                                                 const ObjectSPtr& leg2, ObjectSPtr& out) const;
    [[nodiscard]] qv::ECode notifyPreprocess(const ObjectSPtr& object, ObjectSPtr& out) const;
    [[nodiscard]] qv::ECode requestCurrentDate(boost::posix_time::ptime& date) const;

    // The notify request, then the packing of its result into `out`.
    [[nodiscard]] qv::ECode resolve(const Conflict& conflict, ObjectSPtr& out) const;
    [[nodiscard]] qv::ECode resolveCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                             ObjectSPtr& out) const {
        return resolve(Conflict::ofCollision(base, leg1, leg2), out);
    }
    [[nodiscard]] qv::ECode resolveMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) const {
        return resolve(Conflict::ofMissingChange(base, leg), out);
    }
    [[nodiscard]] qv::ECode resolveEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) const {
        return resolve(Conflict::ofEvilTwins(leg1, leg2), out);
    }
    [[nodiscard]] qv::ECode resolveUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) const {
        return resolve(Conflict::ofUnmergeableSingle(object), out);
    }
    // Empties `out` and resolves the conflict of whichever versions exist;
    // none: qv::ok.
    [[nodiscard]] qv::ECode resolve(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                    ObjectSPtr& out) const;

    // Conflict notices to the first interested activity observer; no taker is no failure.
    [[nodiscard]] qv::ECode notifyConflict(std::size_t first, std::size_t second,
                                           const std::vector<BlobSPtr>& blobs) const;
    [[nodiscard]] qv::ECode notifyConflict(std::size_t first, std::size_t second,
                                           const std::vector<TextItemSPtr>& items) const;
    [[nodiscard]] qv::ECode notifyTextStyleConflict(std::size_t position) const;

    // Tells every merge-objects observer; qv::unknown when any of them failed.
    [[nodiscard]] qv::ECode notifyDropped(const ObjectSPtr& object) const;

    // Each non-empty source, in argument order, is told that `result` is
    // prepared; the first failure ends the call.
    [[nodiscard]] qv::ECode notifyPrepared(const ObjectSPtr& source, const ObjectSPtr& result) const;
    [[nodiscard]] qv::ECode notifyPrepared(const ObjectSPtr& source1, const ObjectSPtr& source2,
                                           const ObjectSPtr& result) const;
    [[nodiscard]] qv::ECode notifyPrepared(const ObjectSPtr& source1, const ObjectSPtr& source2,
                                           const ObjectSPtr& source3, const ObjectSPtr& result) const;

    // The word-level text merge's values for this run; the defaults until
    // the merge's owner sets them.
    const TextMergeOptions& textOptions() const { return textOptions_; }
    void setTextOptions(const TextMergeOptions& options) { textOptions_ = options; }

    // Whether preprocessBlob replaces the blob: it has the `preprocess`
    // property (an empty pointer has not).
    static bool needsPreprocess(const BlobSPtr& blob);
    // A blob that needsPreprocess is replaced by its document's preprocessed
    // form (which must be a blob); any other blob, and an empty pointer,
    // passes unchanged.
    [[nodiscard]] qv::ECode preprocessBlob(const BlobSPtr& blob, BlobSPtr& out);
    // preprocessBlob of each blob in order; stops at the first failure.
    [[nodiscard]] qv::ECode preprocessBlobs(const std::vector<BlobSPtr>& blobs, std::vector<BlobSPtr>& out);

private:
    nfr::WeakNotifier<IMergeObjectsObserver> mergeObjects_;
    nfr::WeakNotifier<IMergePolicyObserver> policies_;
    nfr::WeakNotifier<IActivityObserver> activity_;
    TextMergeOptions textOptions_;
};

typedef boost::shared_ptr<MergeObjectsSubject> MergeObjectsSubjectSPtr;

} // namespace orvek

#endif
