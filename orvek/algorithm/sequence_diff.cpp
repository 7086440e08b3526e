#include "orvek/algorithm/sequence_diff.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/object/inline_binary.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merge_detail.h"
#include "orvek/system/global_thread_pool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace orvek {

namespace {

typedef Diff<BlobSPtr, std::vector<BlobSPtr>, Blob::Compare> BlobDiff;
typedef Diff<SequenceDiffElement, ChangeList, SequenceDiffCompare> ChangeDiff;
typedef Diff<std::uint32_t> NumberDiff;
typedef Diff<std::uint64_t> KeyDiff;

// The bytes that decide an item's equality: those of an in-memory binary of
// exactly that type whose size, if any, is that of its bytes. False for any
// other item.
bool bytesOf(const BlobSPtr& item, std::string_view& bytes) {
    if (!item || !bytesInPlace(*item, bytes))
        return false;
    const Binary& binary = static_cast<const Binary&>(*item);
    return !binary.exist_size() || binary.size() == bytes.size();
}

// Numbers byte strings in order of first appearance; the hash takes the
// place of the checksum where the items have none.
// Sized by the distinct items, which many texts have few of, not by all.
class ByteNumbering {
public:
    ByteNumbering() : shift_(60), slots_(16, 0) {}

    std::uint32_t number(std::uint64_t hash, std::string_view bytes) {
        if (2 * (hashes_.size() + 1) > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(hash);; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                hashes_.push_back(hash);
                bytes_.push_back(bytes);
                slots_[i] = static_cast<std::uint32_t>(hashes_.size());
                return static_cast<std::uint32_t>(hashes_.size() - 1);
            }
            if (hashes_[slot - 1] == hash && bytes_[slot - 1] == bytes)
                return slot - 1;
        }
    }

private:
    std::size_t slotOf(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    // Twice the slots; the numbers stay.
    void grow() {
        --shift_;
        std::vector<std::uint32_t>(2 * slots_.size(), 0).swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t n = 0; n < hashes_.size(); ++n) {
            std::size_t i = slotOf(hashes_[n]);
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = static_cast<std::uint32_t>(n + 1);
        }
    }

    unsigned shift_;
    std::vector<std::uint32_t> slots_; // number + 1; 0 is free
    std::vector<std::uint64_t> hashes_;
    std::vector<std::string_view> bytes_;
};

// Items at most this many, so that a change key holds two of their numbers.
const std::size_t theNumberedLimit = (std::size_t(1) << 31) - 2;

// Numbers the items of the three versions when all of them are in-memory
// binaries that either all carry a checksum or none does: their equality is
// then that of their bytes and checksums. A leg's item that is the very
// object the base holds where the leg has got to takes the base's number
// without a look-up; the numbers are those the look-ups would give.
bool numberAll(const std::vector<BlobSPtr>* const versions[3], ItemNumbers& numbers) {
    for (int v = 0; v < 3; ++v) {
        if (versions[v]->size() > theNumberedLimit)
            return false;
    }
    bool anyChecksum = false, anyWithout = false;
    ByteNumbering numbering;
    // The number of an item looked up; false for an item without numbers.
    const auto lookUp = [&](const BlobSPtr& item, std::uint32_t& number) {
        std::string_view bytes;
        if (!bytesOf(item, bytes))
            return false;
        const bool checksum = item->exist_crc();
        (checksum ? anyChecksum : anyWithout) = true;
        number = numbering.number(checksum ? item->crc() : std::hash<std::string_view>()(bytes), bytes);
        return true;
    };
    const std::vector<BlobSPtr>& base = *versions[0];
    // Per number, the base index that first holds it.
    std::vector<std::uint32_t> firstAt;
    numbers.base.reserve(base.size());
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::uint32_t number = 0;
        if (!lookUp(base[i], number))
            return false;
        if (number == firstAt.size())
            firstAt.push_back(static_cast<std::uint32_t>(i));
        numbers.base.push_back(number);
    }
    std::vector<std::uint32_t>* const legNumbers[2] = {&numbers.leg1, &numbers.leg2};
    for (int v = 1; v < 3; ++v) {
        const std::vector<BlobSPtr>& leg = *versions[v];
        std::vector<std::uint32_t>& out = *legNumbers[v - 1];
        out.reserve(leg.size());
        std::size_t at = 0; // the base index the leg has got to
        for (const BlobSPtr& item : leg) {
            if (at < base.size() && item.get() == base[at].get()) {
                out.push_back(numbers.base[at++]);
                continue;
            }
            std::uint32_t number = 0;
            if (!lookUp(item, number))
                return false;
            out.push_back(number);
            if (number < firstAt.size() && base[firstAt[number]].get() == item.get())
                at = firstAt[number] + 1;
        }
    }
    if (anyChecksum && anyWithout)
        return false;
    // The same object may stand at several places of the base; change
    // entries tell base items apart by object: each gets the first index
    // of its object. Only equal items can be one, so an object first seen
    // after its number's first item is sorted out among those items.
    numbers.baseObjects.resize(base.size());
    std::vector<std::pair<const Blob*, std::uint32_t>> later;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        const std::uint32_t first = firstAt[numbers.base[i]];
        if (first == index || base[i].get() == base[first].get())
            numbers.baseObjects[i] = first;
        else
            later.emplace_back(base[i].get(), index);
    }
    std::sort(later.begin(), later.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? std::less<const Blob*>()(x.first, y.first) : x.second < y.second;
    });
    for (std::size_t i = 0; i < later.size(); ++i)
        numbers.baseObjects[later[i].second] =
            i > 0 && later[i - 1].first == later[i].first ? numbers.baseObjects[later[i - 1].second] : later[i].second;
    numbers.usable = true;
    return true;
}

void numberItems(const std::vector<BlobSPtr>* const versions[3], ItemNumbers& numbers) {
    numbers = ItemNumbers();
    if (!numberAll(versions, numbers))
        numbers = ItemNumbers();
}

// The edit information of a script of items.
EditScript editScript(const BlobDiff::SesElemVec& items) {
    EditScript script;
    script.reserve(items.size());
    for (const BlobDiff::SesElem& entry : items)
        script.emplace_back(0, entry.second);
    return script;
}

// The item at a 1-based index; null out of range.
Blob* itemAt(const std::vector<BlobSPtr>& items, long long index) {
    return index >= 1 && static_cast<std::size_t>(index) <= items.size()
               ? items[static_cast<std::size_t>(index - 1)].get()
               : nullptr;
}

// Composes both diffs on the pool and waits for both: they read the callers' items.
template <class Diffs>
qv::ECode composeBoth(Diffs& diff1, Diffs& diff2) {
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");
    TaskFuture futures[2];
    const tpool::WaitOnExit composed(futures, 2);
    futures[0] = async_compose(*gThreadPool, diff1);
    futures[1] = async_compose(*gThreadPool, diff2);
    TaskFuture* pending[2] = {&futures[0], &futures[1]};
    // Both diffs end before either is looked at: they read the callers' items.
    const qv::ECode code = waitForAll(pending, 2);
    if (code == qv::unable) {
        QV_CONTEXT(diffLimitMessage().c_str());
        return code;
    }
    QV_TRY(code);
    return qv::ok;
}

} // namespace

BlobSPtr sharedItem(Blob* item) { return item ? item->shared_from_this() : BlobSPtr(); }

bool SequenceDiffCompare::impl(const SequenceDiffElement& x, const SequenceDiffElement& y) const {
    if (x.type != y.type || x.baseItem != y.baseItem)
        return false;
    if (!x.legItem || !y.legItem)
        return !x.legItem && !y.legItem;
    bool equal = false;
    if (qv::isError(x.legItem->isEqual(sharedItem(y.legItem), equal))) {
        qv::handleError();
        return false;
    }
    return equal;
}

qv::ECode diffLegs(const std::vector<BlobSPtr>& base, const std::vector<BlobSPtr>& leg1,
                   const std::vector<BlobSPtr>& leg2, EditScript& script1, EditScript& script2,
                   ItemNumbers& numbers) {
    const std::vector<BlobSPtr>* const versions[3] = {&base, &leg1, &leg2};
    numberItems(versions, numbers);
    if (numbers.usable) {
        NumberDiff diff1(numbers.base, numbers.leg1);
        NumberDiff diff2(numbers.base, numbers.leg2);
        // A leg that rewrote every item has no number of the base's, which
        // come first.
        const std::uint32_t baseNumbers =
            numbers.base.empty() ? 0 : *std::max_element(numbers.base.begin(), numbers.base.end()) + 1;
        const auto noneOfTheBase = [baseNumbers](const std::vector<std::uint32_t>& leg) {
            return std::all_of(leg.begin(), leg.end(), [baseNumbers](std::uint32_t n) { return n >= baseNumbers; });
        };
        if (noneOfTheBase(numbers.leg1))
            diff1.noCommonElements();
        if (noneOfTheBase(numbers.leg2))
            diff2.noCommonElements();
        QV_TRY(composeBoth(diff1, diff2));
        script1 = diff1.takeSes();
        script2 = diff2.takeSes();
        slideChanges(script1, numbers.base, numbers.leg1, dtl::Compare<std::uint32_t>());
        slideChanges(script2, numbers.base, numbers.leg2, dtl::Compare<std::uint32_t>());
    } else {
        BlobDiff diff1(base, leg1);
        BlobDiff diff2(base, leg2);
        QV_TRY(composeBoth(diff1, diff2));
        // Each script of items goes as soon as its edit script stands.
        const auto slid = [&base](BlobDiff& diff, const std::vector<BlobSPtr>& leg) {
            BlobDiff::SesElemVec script = diff.takeSes();
            slideChanges(script, base, leg, Blob::Compare());
            return editScript(script);
        };
        script1 = slid(diff1, leg1);
        script2 = slid(diff2, leg2);
    }
    deletesBeforeAdds(script1);
    deletesBeforeAdds(script2);
    return qv::ok;
}

namespace {

const std::uint32_t theNoNumber = std::numeric_limits<std::uint32_t>::max();

// The number at a 1-based index, or none out of range.
std::uint32_t numberAt(const std::vector<std::uint32_t>& numbers, long long index) {
    return index >= 1 && static_cast<std::size_t>(index) <= numbers.size()
               ? numbers[static_cast<std::size_t>(index - 1)]
               : theNoNumber;
}

// Type, base object and leg item of a change entry in one number.
std::uint64_t changeKey(int type, std::uint32_t baseObject, std::uint32_t legItem) {
    const std::uint64_t base = baseObject == theNoNumber ? 0 : std::uint64_t(baseObject) + 1;
    const std::uint64_t leg = legItem == theNoNumber ? 0 : std::uint64_t(legItem) + 1;
    return (std::uint64_t(type) << 62) | (base << 31) | leg;
}

} // namespace

void makeChangeList(const EditScript& script, const std::vector<BlobSPtr>& base,
                    const std::vector<BlobSPtr>& legItems, bool withKept, const ItemNumbers& numbers, int leg,
                    ChangeList& list, ChangeKeys& keys) {
    list.clear();
    list.reserve(script.size());
    keys.clear();
    if (numbers.usable)
        keys.reserve(script.size());
    const std::vector<std::uint32_t>& legNumbers = leg == 1 ? numbers.leg1 : numbers.leg2;
    for (const EditScript::value_type& entry : script) {
        SequenceDiffElement change;
        change.type = entry.second.type;
        change.position = entry.second.beforeIdx;
        std::uint32_t baseObject = theNoNumber, legItem = theNoNumber;
        if (entry.second.type == sesAdd) {
            change.legItem = itemAt(legItems, entry.second.beforeIdx);
            legItem = numberAt(legNumbers, entry.second.beforeIdx);
        } else {
            change.baseItem = itemAt(base, entry.second.beforeIdx);
            baseObject = numberAt(numbers.baseObjects, entry.second.beforeIdx);
            if (withKept && entry.second.type == sesCommon) {
                change.legItem = itemAt(legItems, entry.second.afterIdx);
                if (change.legItem)
                    legItem = numberAt(legNumbers, entry.second.afterIdx);
            }
        }
        list.push_back(change);
        if (numbers.usable)
            keys.push_back(changeKey(change.type, baseObject, legItem));
    }
}

namespace {

// Appends the script of a composed diff of list1[from1, ...) against
// list2[from2, ...), with the indexes of the whole lists.
template <class Script>
void appendStretch(const Script& stretch, const ChangeList& list1, std::size_t from1, const ChangeList& list2,
                   std::size_t from2, ChangeScript& script) {
    const long long offset1 = static_cast<long long>(from1), offset2 = static_cast<long long>(from2);
    for (const typename Script::value_type& entry : stretch) {
        dtl::eleminfo info = entry.second;
        if (info.type == sesAdd) {
            info.beforeIdx += offset2;
            script.emplace_back(list2[static_cast<std::size_t>(info.beforeIdx - 1)], info);
            continue;
        }
        info.beforeIdx += offset1;
        if (info.type == sesCommon)
            info.afterIdx += offset2;
        script.emplace_back(list1[static_cast<std::size_t>(info.beforeIdx - 1)], info);
    }
}

// Appends the entries of the edit types `steps` (as composeStepsWithinLimit
// gives them) of list1[from1, ...) against list2[from2, ...), with the
// indexes of the whole lists.
void appendSteps(const std::vector<signed char>& steps, const ChangeList& list1, std::size_t from1,
                 const ChangeList& list2, std::size_t from2, ChangeScript& script) {
    std::size_t i = from1, j = from2;
    for (const signed char step : steps) {
        if (step == dtl::SES_DELETE) {
            script.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1, 0, sesDelete});
            ++i;
        } else if (step == dtl::SES_ADD) {
            script.emplace_back(list2[j], dtl::eleminfo{static_cast<long long>(j) + 1, 0, sesAdd});
            ++j;
        } else {
            script.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1, static_cast<long long>(j) + 1,
                                                        sesCommon});
            ++i;
            ++j;
        }
    }
}

// Appends the script of list1[from1, to1) against list2[from2, to2), with
// the indexes of the whole lists; by their keys when they have some.
qv::ECode diffStretch(const ChangeList& list1, const ChangeKeys& keys1, std::size_t from1, std::size_t to1,
                      const ChangeList& list2, const ChangeKeys& keys2, std::size_t from2, std::size_t to2,
                      ChangeScript& script) {
    if (from1 == to1 || from2 == to2) {
        // One side is empty: the other side's entries alone, no diff needed.
        for (std::size_t i = from1; i < to1; ++i)
            script.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1, 0, sesDelete});
        for (std::size_t j = from2; j < to2; ++j)
            script.emplace_back(list2[j], dtl::eleminfo{static_cast<long long>(j) + 1, 0, sesAdd});
        return qv::ok;
    }
    if (!keys1.empty()) {
        // Only the edit types: a script of keys would be held beside the whole one.
        KeyDiff diff(keys1, from1, to1, keys2, from2, to2);
        std::vector<signed char> steps;
        if (!diff.composeStepsWithinLimit(steps))
            return QV_FAIL(qv::unable, diffLimitMessage().c_str());
        appendSteps(steps, list1, from1, list2, from2, script);
        return qv::ok;
    }
    ChangeDiff diff(list1, from1, to1, list2, from2, to2);
    QV_TRY_MSG(compose(diff), diffLimitMessage().c_str());
    appendStretch(diff.getSes(), list1, from1, list2, from2, script);
    return qv::ok;
}

} // namespace

namespace {

// Calls anchor(i, j) for each pair of entries, list1[i] and list2[j], of a
// base item both legs kept alike, in order; stops at the first failure.
template <class Anchor>
qv::ECode forEachAnchor(const ChangeList& list1, const ChangeKeys& keys1, const ChangeList& list2,
                        const ChangeKeys& keys2, Anchor&& anchor) {
    const bool keyed = !keys1.empty();
    const SequenceDiffCompare equal;
    std::size_t i = 0, j = 0;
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
        if (list1[i].type == sesCommon && list2[j].type == sesCommon &&
            (keyed ? keys1[i] == keys2[j] : equal.impl(list1[i], list2[j])))
            QV_TRY(anchor(i, j));
        ++i;
        ++j;
    }
    return qv::ok;
}

} // namespace

qv::ECode diffChanges(const ChangeList& list1, const ChangeKeys& keys1, const ChangeList& list2,
                      const ChangeKeys& keys2, ChangeScript& ordered) {
    // Both lists hold every base item once, in base order: an item both legs
    // kept alike is common to both scripts. Such items anchor the diff, which
    // then runs only over the stretches between them: short diffs instead of
    // one long one, which the library would give up restarting on the rest
    // (a longer script than the shortest, its stretches out of place).
    assert(keys1.size() == (keys2.empty() ? 0 : list1.size()) && keys2.size() == (keys1.empty() ? 0 : list2.size()));
    ordered.clear();
    if (keys1.empty()) {
        ordered.reserve(std::max(list1.size(), list2.size()));
    } else {
        // Each entry of either list is in the script once, an anchor's pair
        // as one; with keys the anchors are cheap to count first.
        std::size_t anchors = 0;
        QV_TRY(forEachAnchor(list1, keys1, list2, keys2, [&anchors](std::size_t, std::size_t) -> qv::ECode {
            ++anchors;
            return qv::ok;
        }));
        ordered.reserve(list1.size() + list2.size() - anchors);
    }
    std::size_t from1 = 0, from2 = 0;
    QV_TRY(forEachAnchor(list1, keys1, list2, keys2, [&](std::size_t i, std::size_t j) -> qv::ECode {
        QV_TRY(diffStretch(list1, keys1, from1, i, list2, keys2, from2, j, ordered));
        ordered.emplace_back(list1[i], dtl::eleminfo{static_cast<long long>(i) + 1, static_cast<long long>(j) + 1,
                                                     sesCommon});
        from1 = i + 1;
        from2 = j + 1;
        return qv::ok;
    }));
    QV_TRY(diffStretch(list1, keys1, from1, list1.size(), list2, keys2, from2, list2.size(), ordered));
    pairAlikeEntries(ordered);
    pairAlikeAdditions(ordered);
    orderRuns(ordered);
    return qv::ok;
}

void pairAlikeEntries(ChangeScript& script) {
    // Leg 2's unpaired entries of base items, by base position.
    std::unordered_map<long long, std::size_t> leg2Entries;
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].second.type == sesAdd && script[i].first.type != sesAdd)
            leg2Entries.emplace(static_cast<long long>(script[i].first.position), i);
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

namespace {

// A number equal for equal added items: the checksum, else a hash of the
// bytes or of the element; false for an item with none of them.
bool additionBucket(const Blob* item, std::uint64_t& bucket) {
    if (!item)
        return false;
    if (item->exist_crc()) {
        bucket = item->crc();
        return true;
    }
    std::string_view bytes;
    if (bytesInPlace(*item, bytes)) {
        bucket = std::hash<std::string_view>()(bytes);
        return true;
    }
    if (!ObjectFactory::isA(*item, XmlBlobPartial::staticInprocId()))
        return false;
    const xml::XmlElementSPtr& element = static_cast<const XmlBlob*>(item)->xmlElement();
    unsigned long long checksum = 0;
    if (!element || !element->node() || qv::isError(xml::XmlNode::getChecksum(element->node(), checksum))) {
        qv::handleError();
        return false;
    }
    bucket = checksum;
    return true;
}

// An item both legs kept alike: it parts the stretches of changes.
bool keptByBoth(const ChangeScript::value_type& entry) {
    return entry.second.type == sesCommon && entry.first.type == sesCommon;
}

// An addition only leg 1's (leg 1) or only leg 2's (leg 2) list holds.
bool addedBy(const ChangeScript::value_type& entry, int leg) {
    return entry.second.type == (leg == 1 ? sesDelete : sesAdd) && entry.first.type == sesAdd;
}

// Pairs the equal additions of the stretch [begin, end); marks leg 2's that go.
bool pairStretchAdditions(ChangeScript& script, std::size_t begin, std::size_t end, std::vector<bool>& dropped) {
    // Leg 2's additions by bucket, each list in script order with a cursor.
    std::unordered_map<std::uint64_t, std::pair<std::vector<std::size_t>, std::size_t>> leg2;
    bool leg1 = false;
    for (std::size_t i = begin; i < end; ++i) {
        std::uint64_t bucket = 0;
        if (addedBy(script[i], 2) && additionBucket(script[i].first.legItem, bucket))
            leg2[bucket].first.push_back(i);
        leg1 = leg1 || addedBy(script[i], 1);
    }
    if (leg2.empty() || !leg1)
        return false;
    const SequenceDiffCompare equal;
    bool any = false;
    std::size_t last = begin; // pairs keep leg 2's order: none before the last one paired
    for (std::size_t i = begin; i < end; ++i) {
        std::uint64_t bucket = 0;
        if (!addedBy(script[i], 1) || !additionBucket(script[i].first.legItem, bucket))
            continue;
        const auto found = leg2.find(bucket);
        if (found == leg2.end())
            continue;
        std::vector<std::size_t>& candidates = found->second.first;
        std::size_t& cursor = found->second.second;
        while (cursor < candidates.size() && (candidates[cursor] < last || dropped[candidates[cursor]]))
            ++cursor;
        for (std::size_t c = cursor; c < candidates.size(); ++c) {
            const std::size_t j = candidates[c];
            if (dropped[j] || !equal.impl(script[i].first, script[j].first))
                continue;
            script[i].second = dtl::eleminfo{script[i].second.beforeIdx, script[j].second.beforeIdx, sesCommon};
            dropped[j] = true;
            last = j;
            any = true;
            break;
        }
    }
    return any;
}

} // namespace

void pairAlikeAdditions(ChangeScript& script) {
    std::vector<bool> dropped;
    bool any = false;
    // Stretches between items both legs kept: the conflicts of one place.
    for (std::size_t i = 0; i < script.size();) {
        if (keptByBoth(script[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        bool adds1 = false, adds2 = false;
        for (; i < script.size() && !keptByBoth(script[i]); ++i) {
            adds1 = adds1 || addedBy(script[i], 1);
            adds2 = adds2 || addedBy(script[i], 2);
        }
        if (!adds1 || !adds2)
            continue;
        if (dropped.empty())
            dropped.assign(script.size(), false);
        any = pairStretchAdditions(script, begin, i, dropped) || any;
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < script.size(); ++i)
        if (!dropped[i])
            script[kept++] = script[i];
    script.resize(kept);
}

namespace {

// Places in the base: 2p stands for base item p, 2p + 1 for the gap after
// it, where the additions that follow item p go. Both ends included.
struct Place {
    long long first = 0;
    long long last = 0;
};

// Whether leg 1's (leg 1) or leg 2's (leg 2) change list holds the entry.
bool inList(const ChangeScript::value_type& entry, int leg) {
    return entry.second.type == sesCommon || entry.second.type == (leg == 1 ? sesDelete : sesAdd);
}

// How far each leg's list has got in the base, walking the script in order.
class BaseReach {
public:
    // The last base position leg 1's (leg 1) or leg 2's (leg 2) list reached.
    long long of(int leg) const { return reach_[leg - 1]; }

    // Moves the reach past the entry.
    void pass(const ChangeScript::value_type& entry) {
        if (entry.first.type == sesAdd)
            return;
        for (int leg = 1; leg <= 2; ++leg)
            if (inList(entry, leg))
                reach_[leg - 1] = std::max(reach_[leg - 1], static_cast<long long>(entry.first.position));
    }

private:
    long long reach_[2] = {0, 0};
};

void widen(Place& place, long long first, long long last) {
    place.first = std::min(place.first, first);
    place.last = std::max(place.last, last);
}

const Place theNoPlace = {std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};

// One leg's run of changes in a stretch: removals of consecutive base items
// from the first one on, and additions.
struct Hunk {
    long long firstRemoved = 0;
    std::size_t removals = 0;
    std::size_t additions = 0;

    // A leg that replaced the run item for item: each addition stands for
    // the removal of the same rank, in the gap after that item.
    bool itemForItem() const { return removals == additions; }
};

// Walks one leg's entries of a stretch hunk by hunk: an item the leg kept
// ends a hunk, its next change opens the next one.
class HunkWalk {
public:
    // Whether the entry is a change of the leg; opens a hunk when none is.
    bool enter(const ChangeScript::value_type& entry) {
        if (entry.first.type == sesCommon) {
            open_ = false;
            return false;
        }
        if (!open_)
            ++hunk_;
        open_ = true;
        return true;
    }
    bool opened() const { return open_; }
    // The hunk entered last, counted from 0.
    std::size_t hunk() const { return hunk_ - 1; }

private:
    std::size_t hunk_ = 0;
    bool open_ = false;
};

// The sort key of an entry of a stretch: its cluster's first place, then
// the base items and leg 1's additions by place (at one base item,
// unchanged before removed, then both legs', leg 1's, leg 2's), then the
// additions only leg 2 made, then script order.
struct Placement {
    long long cluster;
    long long rank;
    std::size_t index;

    bool operator<(const Placement& other) const {
        return std::tie(cluster, rank, index) < std::tie(other.cluster, other.rank, other.index);
    }
};

const long long theLegTwoAdditions = 1LL << 62; // above every rank of a place

// Each leg's hunks of the stretch [begin, end) of the script.
void hunksOf(const ChangeScript& script, std::size_t begin, std::size_t end, std::vector<Hunk> (&hunks)[2]) {
    hunks[0].clear();
    hunks[1].clear();
    HunkWalk walks[2];
    for (std::size_t i = begin; i < end; ++i) {
        const ChangeScript::value_type& entry = script[i];
        for (int leg = 0; leg < 2; ++leg) {
            if (!inList(entry, leg + 1) || !walks[leg].enter(entry))
                continue;
            if (walks[leg].hunk() == hunks[leg].size())
                hunks[leg].emplace_back();
            Hunk& hunk = hunks[leg].back();
            if (entry.first.type == sesAdd) {
                ++hunk.additions;
            } else {
                if (hunk.removals++ == 0)
                    hunk.firstRemoved = entry.first.position;
            }
        }
    }
}

// What the ordering of one stretch needs, kept from stretch to stretch.
struct StretchOrder {
    std::vector<Hunk> hunks[2];
    std::vector<Place> covered;
    std::vector<Placement> order;
};

// The entries' keys (`order`), `cluster` holding the entry's first place
// until the clusters are known, and the places the legs' hunks cover: one
// place per hunk, or one per removed item and its addition in a hunk
// replaced item for item.
void placementsOf(const ChangeScript& script, std::size_t begin, std::size_t end, BaseReach& reach,
                  StretchOrder& work) {
    std::vector<Hunk>(&hunks)[2] = work.hunks;
    std::vector<Place>& covered = work.covered;
    std::vector<Placement>& order = work.order;
    covered.clear();
    order.clear();
    hunksOf(script, begin, end, hunks);
    HunkWalk walks[2];
    Place whole[2];
    std::size_t added[2] = {0, 0}; // additions of the open hunk so far
    const auto close = [&](int leg) {
        if (walks[leg].opened() && !hunks[leg][walks[leg].hunk()].itemForItem())
            covered.push_back(whole[leg]);
    };
    order.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const ChangeScript::value_type& entry = script[i];
        const bool addition = entry.first.type == sesAdd;
        const long long item = 2 * static_cast<long long>(entry.first.position);
        Placement placement{item, item * 8 + entry.first.type * 3 + entry.second.type, i - begin};
        if (addition) {
            placement.cluster = std::numeric_limits<long long>::max();
            placement.rank = theLegTwoAdditions; // leg 1's list sets its own
        }
        for (int leg = 0; leg < 2; ++leg) {
            if (!inList(entry, leg + 1))
                continue;
            if (entry.first.type == sesCommon) {
                close(leg);
                walks[leg].enter(entry);
                continue;
            }
            const bool opens = !walks[leg].opened();
            walks[leg].enter(entry);
            const Hunk& hunk = hunks[leg][walks[leg].hunk()];
            if (opens) {
                added[leg] = 0;
                whole[leg] = theNoPlace;
                for (std::size_t r = 0; hunk.itemForItem() && r < hunk.removals; ++r) {
                    const long long removed = 2 * (hunk.firstRemoved + static_cast<long long>(r));
                    covered.push_back(Place{removed, removed + 1});
                }
            }
            long long place = item;
            if (addition) {
                const long long own = hunk.itemForItem()
                                          ? 2 * (hunk.firstRemoved + static_cast<long long>(added[leg])) + 1
                                          : 2 * reach.of(leg + 1) + 1;
                ++added[leg];
                // An addition both legs made stands where leg 1's list has it.
                place = leg == 1 && entry.second.type == sesCommon ? placement.cluster : own;
                placement.cluster = place;
                if (leg == 0)
                    placement.rank = place * 8;
            }
            widen(whole[leg], place, place);
        }
        order.push_back(placement);
        reach.pass(entry);
    }
    for (int leg = 0; leg < 2; ++leg)
        close(leg);
}

// Joins the places that overlap, in place, into the clusters in base order.
void joinOverlaps(std::vector<Place>& places) {
    std::sort(places.begin(), places.end(), [](const Place& x, const Place& y) { return x.first < y.first; });
    std::size_t clusters = 0;
    for (const Place& place : places) {
        if (clusters != 0 && place.first <= places[clusters - 1].last)
            places[clusters - 1].last = std::max(places[clusters - 1].last, place.last);
        else
            places[clusters++] = place;
    }
    places.resize(clusters);
}

// Orders the stretch [begin, end) of the script by cluster (see orderRuns).
void orderStretch(ChangeScript& script, std::size_t begin, std::size_t end, BaseReach& reach, StretchOrder& work) {
    placementsOf(script, begin, end, reach, work);
    joinOverlaps(work.covered);
    const std::vector<Place>& clusters = work.covered;
    std::vector<Placement>& order = work.order;
    for (Placement& placement : order) {
        // The cluster that holds the place; an item one leg kept outside
        // every cluster stands by itself.
        const long long first = placement.cluster;
        const std::vector<Place>::const_iterator after =
            std::upper_bound(clusters.begin(), clusters.end(), first,
                             [](long long place, const Place& cluster) { return place < cluster.first; });
        if (after != clusters.begin() && (after - 1)->last >= first)
            placement.cluster = (after - 1)->first;
    }
    std::sort(order.begin(), order.end());
    // Each place takes the entry its key names, cycle by cycle, in place.
    for (std::size_t target = 0; target < order.size(); ++target) {
        if (order[target].index == target)
            continue;
        ChangeScript::value_type held = std::move(script[begin + target]);
        std::size_t at = target;
        for (;;) {
            const std::size_t from = order[at].index;
            order[at].index = at;
            if (from == target) {
                script[begin + at] = std::move(held);
                break;
            }
            script[begin + at] = std::move(script[begin + from]);
            at = from;
        }
    }
}

} // namespace

void orderRuns(ChangeScript& script) {
    BaseReach reach;
    StretchOrder work;
    std::size_t i = 0;
    while (i < script.size()) {
        if (keptByBoth(script[i])) {
            reach.pass(script[i++]);
            continue;
        }
        const std::size_t begin = i;
        bool only1 = false, only2 = false;
        for (; i < script.size() && !keptByBoth(script[i]); ++i) {
            only1 = only1 || script[i].second.type == sesDelete;
            only2 = only2 || script[i].second.type == sesAdd;
        }
        if (only1 && only2) {
            orderStretch(script, begin, i, reach, work);
            continue;
        }
        // One leg's changes, or changes both made alike, keep the script's order.
        for (std::size_t k = begin; k < i; ++k)
            reach.pass(script[k]);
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
