#include "orvek/algorithm/sequence_diff.h"

#include "core/error/qverror.h"
#include "orvek/algorithm/dtl_ex.h"
#include "orvek/object/blob.h"
#include "orvek/results/merge_detail.h"
#include "orvek/system/global_thread_pool.h"

#include <algorithm>
#include <cassert>

namespace orvek {

namespace {

typedef Diff<BlobSPtr, std::vector<BlobSPtr>, Blob::Compare> BlobDiff;
typedef Diff<SequenceDiffElement, ChangeList, SequenceDiffCompare> ChangeDiff;

} // namespace

bool SequenceDiffCompare::impl(const SequenceDiffElement& x, const SequenceDiffElement& y) const {
    if (x.type != y.type || x.baseItem != y.baseItem)
        return false;
    if (!x.legItem || !y.legItem)
        return !x.legItem && !y.legItem;
    bool equal = false;
    if (qv::isError(x.legItem->isEqual(y.legItem, equal))) {
        qv::handleError();
        return false;
    }
    return equal;
}

long long SequenceDiffOrder::key(const ChangeScript::value_type& entry) const {
    return entry.first.position + (entry.second.type == sesAdd ? mOffset : 0);
}

bool SequenceDiffOrder::operator()(const ChangeScript::value_type& x, const ChangeScript::value_type& y) const {
    const long long kx = key(x), ky = key(y);
    if (kx != ky)
        return kx < ky;
    if (x.first.type != y.first.type)
        return x.first.type < y.first.type;
    // Ties: leg 1's entry first, whichever order the diff found.
    return x.second.type < y.second.type;
}

qv::ECode diffLegs(const std::vector<BlobSPtr>& base, const std::vector<BlobSPtr>& leg1,
                   const std::vector<BlobSPtr>& leg2, BlobScript& script1, BlobScript& script2) {
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");
    BlobDiff diff1(base, leg1);
    BlobDiff diff2(base, leg2);
    TaskFuture futures[2] = {async_compose(*gThreadPool, diff1), async_compose(*gThreadPool, diff2)};
    TaskFuture* pending[2] = {&futures[0], &futures[1]};
    // Both diffs end before either is looked at: they read the callers' items.
    QV_TRY(waitForAll(pending, 2));
    script1 = diff1.getSes();
    script2 = diff2.getSes();
    deletesBeforeAdds(script1);
    deletesBeforeAdds(script2);
    return qv::ok;
}

void makeChangeList(const BlobScript& script, const std::vector<BlobSPtr>* legItems, ChangeList& list) {
    list.clear();
    list.reserve(script.size());
    for (const BlobScript::value_type& entry : script) {
        SequenceDiffElement change;
        change.type = entry.second.type;
        change.position = entry.second.beforeIdx;
        if (entry.second.type == sesAdd) {
            change.legItem = entry.first;
        } else {
            change.baseItem = entry.first;
            const long long after = entry.second.afterIdx;
            if (legItems && entry.second.type == sesCommon && after >= 1 &&
                static_cast<std::size_t>(after) <= legItems->size())
                change.legItem = (*legItems)[static_cast<std::size_t>(after - 1)];
        }
        list.push_back(change);
    }
}

qv::ECode diffChanges(const ChangeList& list1, const ChangeList& list2, ChangeScript& ordered) {
    ChangeDiff diff(list1, list2);
    QV_TRY(compose(diff));
    ordered = diff.getSes();
    orderRuns(ordered);
    return qv::ok;
}

void orderRuns(ChangeScript& script) {
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i].second.type == sesCommon) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        bool seen1 = false, seen2 = false;
        long long least1 = 0, least2 = 0;
        for (; i < script.size() && script[i].second.type != sesCommon; ++i) {
            const long long position = script[i].first.position;
            if (script[i].second.type == sesDelete) {
                least1 = seen1 ? std::min(least1, position) : position;
                seen1 = true;
            } else {
                least2 = seen2 ? std::min(least2, position) : position;
                seen2 = true;
            }
        }
        // A run of one leg's changes keeps the script's order.
        if (seen1 && seen2)
            std::stable_sort(script.begin() + static_cast<std::ptrdiff_t>(begin),
                             script.begin() + static_cast<std::ptrdiff_t>(i), SequenceDiffOrder(least1 - least2));
    }
}

bool classify(const ChangeScript::value_type& entry, MergeDetail& detail) {
    const int changeType = entry.first.type;
    const int legType = entry.second.type;
    // One leg kept the item while the other changed it: the change stands for it.
    if (legType != sesCommon && changeType == sesCommon)
        return false;
    switch (changeType) {
    case sesCommon:
        detail.set_action(EMergeAction::no());
        break;
    case sesDelete:
        detail.set_action(EMergeAction::removed());
        break;
    case sesAdd:
        detail.set_action(EMergeAction::added());
        break;
    default:
        detail.set_action(EMergeAction::invalid());
        break;
    }
    if (legType == sesDelete)
        detail.set_source(EMergeSource::leg1()); // only in leg 1's change list
    else if (legType == sesAdd)
        detail.set_source(EMergeSource::leg2()); // only in leg 2's change list
    else if (changeType != sesCommon)
        detail.set_source(EMergeSource::legs()); // the same change in both legs
    else
        detail.set_source(EMergeSource::all()); // kept by both legs
    return true;
}

qv::ECode mergeSequenceMetaData(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                const ObjectSPtr& leg1, const ObjectSPtr& leg2) {
    const ObjectSPtr& baseMeta = base->metaData();
    const ObjectSPtr& leg1Meta = leg1->metaData();
    const ObjectSPtr& leg2Meta = leg2->metaData();
    ObjectSPtr merged;
    if (baseMeta)
        QV_TRY(Object::merge3Objects(subject, baseMeta, leg1Meta, leg2Meta, merged));
    if (leg1Meta && leg2Meta)
        QV_TRY(leg1Meta->mergeTwins(subject, leg2Meta, merged));
    return qv::ok;
}

} // namespace orvek
