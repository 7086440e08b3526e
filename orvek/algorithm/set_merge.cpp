#include "orvek/algorithm/set_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/sources_merged_blob.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orvek {

namespace {

typedef std::vector<BlobSPtr> Items;
typedef SetPartial::EType EType;
typedef SetPartial::EUniqueness EUniqueness;
typedef SetPartial::EProperties EProperties;

// Kind 3 has no named constant: the versions' items one after the other.
const EType joined(3);

// The key of an item: equal items share it. Items without checksum (or
// with 0) are all compared with each other; for XML blobs among them the
// elements decide, so their content hash tells them apart beforehand.
struct ItemKey {
    bool byContent;
    std::uint64_t value;

    bool operator==(const ItemKey& other) const { return byContent == other.byContent && value == other.value; }
};

struct ItemKeyHash {
    std::size_t operator()(const ItemKey& key) const { return std::hash<std::uint64_t>()(key.value) ^ key.byContent; }
};

ItemKey keyOf(const BlobSPtr& item) {
    if (item->exist_crc() && item->crc() != 0)
        return ItemKey{false, item->crc()};
    if (item->runtimeInprocId() == XmlBlobPartial::staticInprocId())
        return ItemKey{true, static_cast<const XmlBlob&>(*item).contentHash()};
    return ItemKey{false, 0};
}

// The items met so far of each key, as indices in the order they were met.
typedef std::unordered_map<ItemKey, std::vector<std::size_t>, ItemKeyHash> ItemsByKey;

// The result item of a class of equal items: the first of them; for a
// trackable set a merged blob standing for all of them.
BlobSPtr resultItem(const EProperties& properties, const Items& equalItems) {
    assert(!equalItems.empty());
    if (!properties.has(EProperties::trackable()))
        return equalItems.front();
    SourcesMergedBlobPartial::Builder builder;
    builder.set_detail(MergeDetail().set_action(EMergeAction::no()).set_source(EMergeSource::multiple()))
        .set_blob(equalItems.front())
        .set_sources(equalItems);
    return builder.finalize();
}

// Classes of equal items in the order they were first met; the checksum
// index only narrows the comparisons.
class UnionMap {
public:
    explicit UnionMap(std::size_t total) { byKey_.reserve(total); }

    qv::ECode add(const Items& list) {
        for (const BlobSPtr& item : list) {
            std::vector<std::size_t>& candidates = byKey_[keyOf(item)];
            bool found = false;
            for (const std::size_t index : candidates) {
                QV_TRY(item->isEqual(classes_[index].front(), found));
                if (found) {
                    classes_[index].push_back(item);
                    break;
                }
            }
            if (!found) {
                candidates.push_back(classes_.size());
                classes_.push_back(Items{item});
            }
        }
        return qv::ok;
    }

    void result(const EProperties& properties, Items& out) const {
        out.clear();
        out.reserve(classes_.size());
        for (const Items& equalItems : classes_)
            out.push_back(resultItem(properties, equalItems));
    }

private:
    std::vector<Items> classes_;
    ItemsByKey byKey_;
};

// Like the union, but each list puts each of its items into a distinct
// entry of an earlier list, or makes a new one: an item held twice by one
// list and once by another comes out twice.
class MultiUnionMap {
public:
    explicit MultiUnionMap(std::size_t total) { byKey_.reserve(total); }

    qv::ECode add(const Items& list, std::uint64_t number) {
        for (Entry& entry : entries_)
            entry.taken = false;
        for (const BlobSPtr& item : list) {
            std::vector<std::size_t>& candidates = byKey_[keyOf(item)];
            bool found = false;
            for (const std::size_t index : candidates) {
                Entry& entry = entries_[index];
                if (entry.source == number || entry.taken)
                    continue;
                QV_TRY(item->isEqual(entry.blobs.front(), found));
                if (found) {
                    entry.taken = true;
                    entry.blobs.push_back(item);
                    break;
                }
            }
            if (!found) {
                candidates.push_back(entries_.size());
                entries_.push_back(Entry{number, Items{item}, false});
            }
        }
        return qv::ok;
    }

    void result(const EProperties& properties, Items& out) const {
        out.clear();
        out.reserve(entries_.size());
        for (const Entry& entry : entries_)
            out.push_back(resultItem(properties, entry.blobs));
    }

private:
    struct Entry {
        std::uint64_t source; // the list that made it, 1 to 3
        Items blobs;          // its first item, then one equal item of each later list at most
        bool taken;           // the list being added already put an item here
    };
    std::vector<Entry> entries_;
    ItemsByKey byKey_;
};

// A weighted vote: every occurrence adds its list's weight to the item's
// score and its position times the list's position weight to the item's
// position sum. Items scoring above 0 stay, ordered by position sum, then
// by where they were first met.
class ClassificationMap {
public:
    explicit ClassificationMap(std::size_t total) { byKey_.reserve(total); }

    qv::ECode add(const Items& list, int weight, double positionWeight, std::uint64_t offset) {
        for (std::size_t k = 1; k <= list.size(); ++k) {
            const BlobSPtr& item = list[k - 1];
            std::vector<std::size_t>& candidates = byKey_[keyOf(item)];
            bool found = false;
            for (const std::size_t index : candidates) {
                Entry& entry = entries_[index];
                QV_TRY(item->isEqual(entry.item, found));
                if (found) {
                    entry.positionSum += static_cast<double>(k) * positionWeight;
                    entry.score += weight;
                    break;
                }
            }
            if (!found) {
                candidates.push_back(entries_.size());
                entries_.push_back(Entry{static_cast<double>(k) * positionWeight, k + offset, item, weight});
            }
        }
        return qv::ok;
    }

    void result(const EProperties& properties, Items& out) const {
        std::vector<const Entry*> kept;
        for (const Entry& entry : entries_)
            if (entry.score > 0)
                kept.push_back(&entry);
        std::stable_sort(kept.begin(), kept.end(), [](const Entry* x, const Entry* y) {
            if (x->positionSum < y->positionSum)
                return true;
            if (y->positionSum < x->positionSum)
                return false;
            return x->firstIndex < y->firstIndex;
        });
        out.clear();
        out.reserve(kept.size());
        for (const Entry* entry : kept)
            out.push_back(resultItem(properties, Items{entry->item}));
    }

private:
    struct Entry {
        double positionSum;
        std::uint64_t firstIndex; // position of the first occurrence plus its list's offset
        BlobSPtr item;            // the first occurrence; later ones only vote
        int score;
    };
    std::vector<Entry> entries_;
    ItemsByKey byKey_;
};

std::size_t totalSize(const std::vector<const Items*>& lists) {
    std::size_t total = 0;
    for (const Items* list : lists)
        total += list->size();
    return total;
}

// One item per class of equal items (single) or repeated items kept up to
// the largest count in one list (multiple).
qv::ECode computeUnion(const EUniqueness& uniqueness, const EProperties& properties,
                       const std::vector<const Items*>& lists, Items& out) {
    if (uniqueness == EUniqueness::single()) {
        UnionMap map(totalSize(lists));
        for (const Items* list : lists)
            QV_TRY(map.add(*list));
        map.result(properties, out);
        return qv::ok;
    }
    if (uniqueness == EUniqueness::multiple()) {
        MultiUnionMap map(totalSize(lists));
        std::uint64_t number = 0;
        for (const Items* list : lists)
            QV_TRY(map.add(*list, ++number));
        map.result(properties, out);
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, "unknown set uniqueness");
}

struct Vote {
    const Items* list;
    int weight;
    double positionWeight;
};

qv::ECode computeClassificationUnion(const EProperties& properties, const std::vector<Vote>& votes, Items& out) {
    std::size_t total = 0;
    for (const Vote& vote : votes)
        total += vote.list->size();
    ClassificationMap map(total);
    std::uint64_t offset = 0;
    for (const Vote& vote : votes) {
        QV_TRY(map.add(*vote.list, vote.weight, vote.positionWeight, offset));
        offset += vote.list->size();
    }
    map.result(properties, out);
    return qv::ok;
}

void concatenate(const std::vector<const Items*>& lists, Items& out) {
    out.clear();
    out.reserve(totalSize(lists));
    for (const Items* list : lists)
        out.insert(out.end(), list->begin(), list->end());
}

enum class Case { threeWay, twoWay, twins, single };

// The shared steps: view the inputs as sets, check that they agree, prepare
// their items, join them as the kind and the case say, build the result.
qv::ECode mergeSets(const MergeObjectsSubjectSPtr& subject, Case mergeCase, const std::vector<ObjectSPtr>& inputs,
                    ObjectSPtr& out) {
    assert(subject && "a merge needs its subject");
    std::vector<SetSPtr> sets;
    for (const ObjectSPtr& input : inputs) {
        if (!input)
            return QV_FAIL(qv::null, nullptr);
        if (!ObjectFactory::isA(input, SetPartial::staticInprocId()))
            return QV_FAIL(qv::mismatch, nullptr);
        sets.push_back(SetPartial::downcast(input));
    }
    const Set& first = *sets.front();
    for (const SetSPtr& set : sets)
        if (set->type() != first.type())
            return QV_FAIL(qv::mismatch, nullptr);
    for (const SetSPtr& set : sets)
        if (set->uniqueness() != first.uniqueness())
            return QV_FAIL(qv::mismatch, nullptr);
    for (const SetSPtr& set : sets)
        if (set->properties() != first.properties())
            return QV_FAIL(qv::mismatch, nullptr);

    std::vector<Items> prepared(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        QV_TRY(subject->preprocessBlobs(sets[i]->values(), prepared[i]));
        for (const BlobSPtr& item : prepared[i])
            if (!item)
                return QV_FAIL(qv::null, nullptr);
    }
    // By place: the base (three-way and two-way), then the legs; for twins
    // the two legs; for a single set its own items.
    std::vector<const Items*> all;
    for (const Items& items : prepared)
        all.push_back(&items);
    const std::vector<const Items*> legs(
        mergeCase == Case::threeWay || mergeCase == Case::twoWay ? all.begin() + 1 : all.begin(), all.end());

    const EType& type = first.type();
    const EProperties& properties = first.properties();
    EUniqueness uniqueness = first.uniqueness();
    Items items;
    if (type == EType::consolidation()) {
        // The union of the legs: whatever a leg holds is kept.
        QV_TRY(computeUnion(uniqueness, properties, legs, items));
    } else if (type == EType::completeConsolidation()) {
        // The union of every version, the base included.
        QV_TRY(computeUnion(uniqueness, properties, all, items));
    } else if (type == joined) {
        // Every version's items one after the other; a single set is united.
        if (mergeCase == Case::single) {
            QV_TRY(computeUnion(uniqueness, properties, all, items));
        } else {
            concatenate(all, items);
            uniqueness = EUniqueness::multiple();
        }
    } else if (type == EType::classification()) {
        uniqueness = EUniqueness::single();
        if (mergeCase == Case::threeWay) {
            // What either leg added stays, what either leg removed goes.
            QV_TRY(computeClassificationUnion(properties, {{all[0], -3, -1.0}, {all[1], 2, 1.0}, {all[2], 2, 1.0}},
                                              items));
        } else if (mergeCase == Case::twoWay) {
            // What the leg removed goes; the base's order barely counts.
            QV_TRY(computeClassificationUnion(properties, {{all[0], -1, 0.000001}, {all[1], 2, 1.0}}, items));
        } else if (mergeCase == Case::twins) {
            // Everything both legs hold stays.
            QV_TRY(computeClassificationUnion(properties, {{all[0], 1, 1.0}, {all[1], 1, 1.0}}, items));
        } else {
            // A single classification is not reclassified.
            items = prepared.front();
        }
    } else {
        return QV_FAIL(qv::impossible, nullptr);
    }

    SetPartial::Builder builder;
    builder.set_descriptor(first.descriptor()).set_type(type).set_uniqueness(uniqueness);
    builder.mutable_values()->swap(items);
    out = builder.finalize();
    return qv::ok;
}

} // namespace

qv::ECode SetMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg1,
                              const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    QV_TRY(mergeSets(subject, Case::threeWay, {base, leg1, leg2}, out));
    return qv::ok;
}

qv::ECode SetMerge::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg,
                              ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    QV_TRY(mergeSets(subject, Case::twoWay, {base, leg}, out));
    return qv::ok;
}

qv::ECode SetMerge::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                               ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    QV_TRY(mergeSets(subject, Case::twins, {leg1, leg2}, out));
    return qv::ok;
}

qv::ECode SetMerge::mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& set, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    QV_TRY(mergeSets(subject, Case::single, {set}, out));
    return qv::ok;
}

} // namespace orvek
