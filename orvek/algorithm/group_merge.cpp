#include "orvek/algorithm/group_merge.h"

#include "core/logger/logger.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"

#include <cassert>
#include <string>
#include <vector>

namespace orvek {

namespace {

// Null: qv::null; not a group: qv::mismatch.
qv::ECode viewAsGroup(const ObjectSPtr& object, GroupSPtr& group) {
    if (!object)
        return QV_FAIL(qv::null, "a group version to merge is missing");
    if (!ObjectFactory::isA(object, GroupPartial::staticInprocId()))
        return QV_FAIL(qv::mismatch, nullptr);
    group = GroupPartial::downcast(object);
    return qv::ok;
}

// The state of one group merge, one slot per position. A started member
// merge writes into its result slot until it finishes, so the destructor
// waits for every merge still running before the slots go.
class MemberMerges {
public:
    MemberMerges(const MergeObjectsSubjectSPtr& subject, const GroupSPtr (&groups)[3])
        : subject_(subject), groups_(groups), count_(groups[0]->values().size()), results_(count_), futures_(count_),
          reports_(count_), resolutions_(count_) {}
    ~MemberMerges() {
        for (TaskFuture& future : futures_)
            if (future.valid())
                tpool::waitUntilReady(future);
    }
    MemberMerges(const MemberMerges&) = delete;
    MemberMerges& operator=(const MemberMerges&) = delete;

    qv::ECode run(bool serial);
    std::vector<ObjectSPtr>& results() { return results_; }

private:
    const ObjectSPtr& member(int place, std::size_t position) const { return groups_[place]->values()[position]; }
    // Starts the merge of a position by which members exist; none: no merge.
    void start(std::size_t position);
    // The report of a started merge; ok when it succeeded.
    qv::ErrorSPtr takeReport(std::size_t position);
    qv::ECode settleFailed(std::size_t position, const qv::ErrorSPtr& report);
    qv::ECode packResolutions();

    const MergeObjectsSubjectSPtr& subject_;
    const GroupSPtr (&groups_)[3];
    const std::size_t count_;
    std::vector<ObjectSPtr> results_;
    std::vector<TaskFuture> futures_;
    std::vector<qv::ErrorSPtr> reports_;
    std::vector<ObjectSPtr> resolutions_;
};

void MemberMerges::start(std::size_t i) {
    const ObjectSPtr& b = member(0, i);
    const ObjectSPtr& l1 = member(1, i);
    const ObjectSPtr& l2 = member(2, i);
    // The same choice as Object::merge3Objects.
    if (b && l1 && l2)
        futures_[i] = b->async_merge3way(subject_, l1, l2, results_[i]);
    else if (b && (l1 || l2))
        futures_[i] = b->async_merge2way(subject_, l1 ? l1 : l2, results_[i]);
    else if (b)
        futures_[i] = b->async_mergeSingle(subject_, results_[i]);
    else if (l1 && l2)
        futures_[i] = l1->async_mergeTwins(subject_, l2, results_[i]);
    else if (l1 || l2)
        futures_[i] = (l1 ? l1 : l2)->async_mergeSingle(subject_, results_[i]);
}

qv::ErrorSPtr MemberMerges::takeReport(std::size_t i) {
    if (!reports_[i])
        reports_[i] = tpool::takeReport(futures_[i]);
    futures_[i] = TaskFuture();
    return reports_[i];
}

qv::ECode MemberMerges::run(bool serial) {
    for (std::size_t i = 0; i < count_; ++i) {
        start(i);
        if (!serial || !futures_[i].valid())
            continue;
        // Serial: the member is merged, and its sources told, before the next starts.
        if (!qv::isError(takeReport(i)))
            QV_TRY(subject_->notifyPrepared(member(0, i), member(1, i), member(2, i), results_[i]));
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (!futures_[i].valid() && !reports_[i])
            continue;
        const qv::ErrorSPtr report = takeReport(i);
        if (!qv::isError(report)) {
            if (!serial)
                QV_TRY(subject_->notifyPrepared(member(0, i), member(1, i), member(2, i), results_[i]));
            continue;
        }
        // A rejected input, and memory that ran out, pass up unchanged: no
        // policy may settle them as a conflict.
        if (report->code() == qv::reject || report->code() == qv::allocationFailed) {
            qv::setError(*report);
            QV_CONTEXT(nullptr);
            return report->code();
        }
        // Any other failure is a conflict of that member.
        QV_TRY(settleFailed(i, report));
    }
    QV_TRY(packResolutions());
    return qv::ok;
}

qv::ECode MemberMerges::settleFailed(std::size_t i, const qv::ErrorSPtr& report) {
    const ObjectSPtr& b = member(0, i);
    const ObjectSPtr& l1 = member(1, i);
    const ObjectSPtr& l2 = member(2, i);
    const ObjectSPtr& first = b ? b : l1 ? l1 : l2;
    // A failed merge leaves no result.
    results_[i].reset();
    const qv::ECode code = subject_->notify(Conflict::of(b, l1, l2), resolutions_[i]);
    if (!qv::isError(code))
        return qv::ok;
    const std::string message =
        qv::withDetails("Group merge was unable to resolve collision for object",
                        {{"index", std::to_string(i)}, {"descriptor", descriptorText(first->descriptor())}});
    QV_CONTEXT(message.c_str());
    qv::appendError(report);
    return code;
}

qv::ECode MemberMerges::packResolutions() {
    for (std::size_t i = count_; i-- > 0;) {
        if (!resolutions_[i])
            continue;
        const qv::ECode code = subject_->notifyPackage(resolutions_[i], results_[i]);
        if (qv::isError(code)) {
            const std::string message =
                qv::withDetails("Group merge was unable to pack object",
                                {{"descriptor", descriptorText(resolutions_[i]->descriptor())}});
            QV_CONTEXT(message.c_str());
            return code;
        }
    }
    return qv::ok;
}

} // namespace

qv::ECode GroupMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg1,
                                const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    assert(subject && "a merge needs its subject");
    GroupSPtr groups[3];
    QV_TRY(viewAsGroup(base, groups[0]));
    QV_TRY(viewAsGroup(leg1, groups[1]));
    QV_TRY(viewAsGroup(leg2, groups[2]));
    const std::size_t count = groups[0]->values().size();
    // Groups of different lengths cannot be merged position by position.
    if (groups[1]->values().size() != count || groups[2]->values().size() != count)
        return QV_FAIL(qv::unable, nullptr);

    Group::Builder builder;
    {
        MemberMerges merges(subject, groups);
        QV_TRY(merges.run(groups[0]->contract() == GroupPartial::EContract::serial()));
        builder.mutable_values()->swap(merges.results());
    }
    builder.set_source(ObjectPartial::ESourceId::merger()).set_descriptor(groups[0]->descriptor());
    out = builder.finalize();
    return qv::ok;
}

} // namespace orvek
