#include "orvek/algorithm/sequence_diff.h"

#include "core/error/qverror.h"
#include "orvek/algorithm/dtl_ex.h"
#include "orvek/object/blob.h"
#include "orvek/results/merge_detail.h"
#include "orvek/system/global_thread_pool.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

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
    const qv::ECode code = waitForAll(pending, 2);
    if (code == qv::unable) {
        QV_CONTEXT(diffLimitMessage().c_str());
        return code;
    }
    QV_TRY(code);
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

namespace {

// Appends the script of list1[from1, to1) against list2[from2, to2), with
// the indexes of the whole lists.
qv::ECode diffStretch(const ChangeList& list1, std::size_t from1, std::size_t to1, const ChangeList& list2,
                      std::size_t from2, std::size_t to2, ChangeScript& script) {
    const long long offset1 = static_cast<long long>(from1), offset2 = static_cast<long long>(from2);
    if (from1 == to1 || from2 == to2) {
        // One side is empty: the other side's entries alone, no diff needed.
        for (std::size_t i = from1; i < to1; ++i)
            script.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1, 0, sesDelete});
        for (std::size_t j = from2; j < to2; ++j)
            script.emplace_back(list2[j], dtl::eleminfo{static_cast<long long>(j) + 1, 0, sesAdd});
        return qv::ok;
    }
    const ChangeList first(list1.begin() + static_cast<std::ptrdiff_t>(from1),
                           list1.begin() + static_cast<std::ptrdiff_t>(to1));
    const ChangeList second(list2.begin() + static_cast<std::ptrdiff_t>(from2),
                            list2.begin() + static_cast<std::ptrdiff_t>(to2));
    ChangeDiff diff(first, second);
    QV_TRY_MSG(compose(diff), diffLimitMessage().c_str());
    for (ChangeScript::value_type entry : diff.getSes()) {
        if (entry.second.type == sesAdd) {
            entry.second.beforeIdx += offset2;
        } else {
            entry.second.beforeIdx += offset1;
            if (entry.second.type == sesCommon)
                entry.second.afterIdx += offset2;
        }
        script.push_back(entry);
    }
    return qv::ok;
}

} // namespace

qv::ECode diffChanges(const ChangeList& list1, const ChangeList& list2, ChangeScript& ordered) {
    // Both lists hold every base item once, in base order: an item both legs
    // kept alike is common to both scripts. Such items anchor the diff, which
    // then runs only over the stretches between them: short diffs instead of
    // one long one, which the library would give up restarting on the rest
    // (a longer script than the shortest, its stretches out of place).
    const SequenceDiffCompare equal;
    ordered.clear();
    ordered.reserve(std::max(list1.size(), list2.size()));
    std::size_t i = 0, j = 0, from1 = 0, from2 = 0;
    while (i < list1.size() && j < list2.size()) {
        if (list1[i].type == sesAdd) {
            ++i;
            continue;
        }
        if (list2[j].type == sesAdd) {
            ++j;
            continue;
        }
        if (list1[i].position != list2[j].position) {
            (list1[i].position < list2[j].position ? i : j)++;
            continue;
        }
        if (list1[i].type == sesCommon && list2[j].type == sesCommon && equal.impl(list1[i], list2[j])) {
            QV_TRY(diffStretch(list1, from1, i, list2, from2, j, ordered));
            ordered.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1,
                                                         static_cast<long long>(j) + 1, sesCommon});
            from1 = i + 1;
            from2 = j + 1;
        }
        ++i;
        ++j;
    }
    QV_TRY(diffStretch(list1, from1, list1.size(), list2, from2, list2.size(), ordered));
    pairAlikeEntries(ordered);
    orderRuns(ordered);
    return qv::ok;
}

void pairAlikeEntries(ChangeScript& script) {
    // Leg 2's unpaired entries of base items, by base position.
    std::unordered_map<long long, std::size_t> leg2Entries;
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].second.type == sesAdd && script[i].first.type != sesAdd)
            leg2Entries.emplace(script[i].first.position, i);
    if (leg2Entries.empty())
        return;
    std::vector<bool> paired(script.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < script.size(); ++i) {
        ChangeScript::value_type& entry = script[i];
        if (entry.second.type != sesDelete || entry.first.type == sesAdd)
            continue;
        const std::unordered_map<long long, std::size_t>::iterator found = leg2Entries.find(entry.first.position);
        if (found == leg2Entries.end() || script[found->second].first.type != entry.first.type)
            continue;
        // The same edit of one base item in both lists: one entry both legs share.
        entry.second = dtl::eleminfo{entry.second.beforeIdx, script[found->second].second.beforeIdx, sesCommon};
        paired[found->second] = true;
        leg2Entries.erase(found);
        any = true;
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < script.size(); ++i)
        if (!paired[i])
            script[kept++] = script[i];
    script.resize(kept);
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
