#include "orvek/algorithm/dictionary_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/object_factory.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <queue>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace orvek {

namespace {

enum Place { basePlace = 0, leg1Place = 1, leg2Place = 2 };

// The versions of one key: the pair each version has (null where it lacks
// the key), pointing into the input dictionaries, which outlive the merge.
struct Record {
    const DictionaryPairSPtr* pairs[3] = {nullptr, nullptr, nullptr};
    std::uint32_t firstLink = 0; // its links to dependees: links[firstLink, lastLink)
    std::uint32_t lastLink = 0;
    std::uint32_t dependers = 0; // pending records that depend on it
    bool forced = false;         // must be handed to the subject whatever the values
};

// Finds a key's record: open addressing, at most half full. Sized for the
// keys of the largest version, which the others mostly share; keys beyond
// that double it.
class KeyIndex {
public:
    explicit KeyIndex(std::size_t keys) { slots_.resize(capacityFor(keys)); }

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>()(key); }

    // Asks the memory for the slot of a key that will be looked up soon: in
    // a large dictionary nearly every lookup would otherwise wait for it.
    void prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    // The record of the key, or `next` when the key is new.
    std::uint32_t findOrAdd(std::string_view key, std::size_t hash, std::uint32_t next) {
        Slot& slot = find(key, hash);
        if (slot.record != none)
            return slot.record;
        slot = Slot{hash, key, next};
        if (++used_ * 2 > slots_.size())
            grow();
        return next;
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    struct Slot {
        std::size_t hash = 0;
        std::string_view key;
        std::uint32_t record = none;
    };

    static std::size_t capacityFor(std::size_t keys) {
        std::size_t capacity = 16;
        while (capacity < 2 * keys)
            capacity *= 2;
        return capacity;
    }

    // The key's slot, or the empty slot where it goes.
    Slot& find(std::string_view key, std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.record == none || (slot.hash == hash && slot.key == key))
                return slot;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.record != none)
                find(slot.key, slot.hash) = slot;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The keys in order of first appearance (the base's entries, then those
// only the legs have), so that the merge order never depends on hashing,
// and the links between them over the three versions, grouped by depender.
struct Records {
    // Room for the keys of the largest version and a few more the others add.
    explicit Records(std::size_t keys) : byKey(keys) { inOrder.reserve(keys + keys / 8 + 16); }

    std::vector<Record> inOrder;
    KeyIndex byKey;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges; // (depender, dependee), as read
    std::vector<std::uint32_t> links;                           // dependees, grouped by depender

    // Groups the edges by depender and counts each record's dependers.
    void link() {
        for (const auto& edge : edges) {
            ++inOrder[edge.first].lastLink;
            ++inOrder[edge.second].dependers;
        }
        std::uint32_t next = 0;
        for (Record& record : inOrder) {
            record.firstLink = next;
            next += record.lastLink;
            record.lastLink = record.firstLink;
        }
        links.resize(edges.size());
        for (const auto& edge : edges)
            links[inOrder[edge.first].lastLink++] = edge.second;
        edges.clear();
        edges.shrink_to_fit();
    }

    // Whether the links go round: taking away every record that nothing
    // depends on, and then what that frees, leaves records over.
    bool circular() const {
        std::vector<std::uint32_t> dependers(inOrder.size());
        std::vector<std::uint32_t> free;
        for (std::uint32_t i = 0; i < inOrder.size(); ++i) {
            dependers[i] = inOrder[i].dependers;
            if (dependers[i] == 0)
                free.push_back(i);
        }
        std::size_t taken = 0;
        while (!free.empty()) {
            const Record& record = inOrder[free.back()];
            free.pop_back();
            ++taken;
            for (std::uint32_t link = record.firstLink; link < record.lastLink; ++link)
                if (--dependers[links[link]] == 0)
                    free.push_back(links[link]);
        }
        return taken != inOrder.size();
    }
};

typedef std::vector<std::pair<std::string, ObjectSPtr>> ResolvedList;

std::string describe(const char* text, const ObjectSPtr& object, const std::string& key) {
    return qv::withDetails(text, {{"descriptor", descriptorText(object->descriptor())}, {"key", key}});
}

// Enters one version's entries and links. Of two pairs with one key, the
// later one takes part.
qv::ECode populate(const Dictionary& dictionary, Place place, Records& records) {
    // The record of each value, for the links; sorted by value, the later
    // of two pairs with one value last.
    typedef std::pair<const Object*, std::uint32_t> Owner;
    const bool linked = dictionary.dependencyManager() != nullptr;
    std::vector<Owner> owners;
    if (linked)
        owners.reserve(dictionary.pairs().size());

    // All hashes first, so that each lookup can ask early for a slot a few
    // pairs ahead.
    const std::vector<DictionaryPairSPtr>& pairs = dictionary.pairs();
    std::vector<std::size_t> hashes(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs[i])
            return QV_FAIL(qv::null, "a dictionary entry is missing");
        hashes[i] = KeyIndex::hash(pairs[i]->key());
    }
    const std::size_t ahead = 8;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i + ahead < pairs.size())
            records.byKey.prefetch(hashes[i + ahead]);
        const DictionaryPairSPtr& pair = pairs[i];
        const std::uint32_t next = static_cast<std::uint32_t>(records.inOrder.size());
        const std::uint32_t index = records.byKey.findOrAdd(pair->key(), hashes[i], next);
        if (index == next)
            records.inOrder.emplace_back();
        records.inOrder[index].pairs[place] = &pair;
        if (linked && pair->value())
            owners.emplace_back(pair->value().get(), index);
    }
    if (!linked)
        return qv::ok;
    std::stable_sort(owners.begin(), owners.end(),
                     [](const Owner& a, const Owner& b) { return std::less<const Object*>()(a.first, b.first); });
    const auto recordOf = [&owners](const ObjectSPtr& value) -> const Owner* {
        const auto after =
            std::upper_bound(owners.begin(), owners.end(), value.get(),
                             [](const Object* v, const Owner& o) { return std::less<const Object*>()(v, o.first); });
        return after == owners.begin() || (after - 1)->first != value.get() ? nullptr : &*(after - 1);
    };
    for (const DependencyManager::LinkMap::value_type& links : dictionary.dependencyManager()->getDependers()) {
        const Owner* depender = recordOf(links.first);
        if (!depender)
            return QV_FAIL(qv::null, "a depender is not a value of the dictionary");
        for (const ObjectSPtr& value : links.second) {
            const Owner* dependee = recordOf(value);
            if (!dependee)
                return QV_FAIL(qv::null, "a dependee is not a value of the dictionary");
            records.edges.emplace_back(depender->second, dependee->second);
        }
    }
    return qv::ok;
}

// One merge: the subject, the base's kind and the entries settled so far.
class KeyMerge {
public:
    KeyMerge(const MergeObjectsSubjectSPtr& subject, const DictionaryPartial::EType& type)
        : subject_(subject), type_(type) {}

    // Settles one key; `handedOver` tells whether it went to the subject.
    qv::ECode settle(const Record& record, bool& handedOver);
    // Packs the resolved keys, latest first, behind the settled ones.
    qv::ECode packResolved();

    std::vector<DictionaryPairSPtr>& pairs() { return pairs_; }

private:
    void store(const std::string& key, const BlobSPtr& value);
    // Keeps a version's entry; its own pair when its value is unchanged.
    void keep(const DictionaryPairSPtr* pair, const BlobSPtr& value);
    qv::ECode considerToDrop(const DictionaryPairSPtr* pair, const BlobSPtr& value);
    qv::ECode dropped(const ObjectSPtr& value) const;
    // What the subject answers for a key: a resolved object to pack later,
    // or nothing, and then every version given leaves the result.
    [[nodiscard]] qv::ECode keepResolution(const std::string& key, const ObjectSPtr& resolved,
                                           const Conflict& conflict);
    // Hands a key's conflict to the subject.
    qv::ECode handOver(const std::string& key, const Conflict& conflict);

    const MergeObjectsSubjectSPtr& subject_;
    const DictionaryPartial::EType type_;
    std::vector<DictionaryPairSPtr> pairs_;
    ResolvedList resolved_;
};

void KeyMerge::store(const std::string& key, const BlobSPtr& value) {
    if (value)
        pairs_.push_back(DictionaryPair::Builder().set_key(key).set_value(value).finalize());
}

void KeyMerge::keep(const DictionaryPairSPtr* pair, const BlobSPtr& value) {
    if ((*pair)->value() == value)
        pairs_.push_back(*pair);
    else if (value)
        pairs_.push_back(DictionaryPair::Builder().set_sharedKey((*pair)->sharedKey()).set_value(value).finalize());
}

qv::ECode KeyMerge::considerToDrop(const DictionaryPairSPtr* pair, const BlobSPtr& value) {
    if (type_ == DictionaryPartial::EType::composition()) {
        QV_TRY(dropped(value));
        return qv::ok;
    }
    if (type_ == DictionaryPartial::EType::mixture()) {
        keep(pair, value);
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, nullptr);
}

qv::ECode KeyMerge::dropped(const ObjectSPtr& value) const {
    QV_TRY(subject_->notifyDropped(value));
    return qv::ok;
}

qv::ECode KeyMerge::keepResolution(const std::string& key, const ObjectSPtr& resolved, const Conflict& conflict) {
    if (resolved) {
        resolved_.emplace_back(key, resolved);
        return qv::ok;
    }
    // Every version leaves the result; a document that cannot forget one
    // fails the merge rather than write what it still refers to.
    for (std::size_t i = 0; i < conflict.count(); ++i) {
        const ObjectSPtr& given = conflict.version(i);
        if (given)
            QV_TRY(dropped(given));
    }
    return qv::ok;
}

qv::ECode KeyMerge::handOver(const std::string& key, const Conflict& conflict) {
    ObjectSPtr resolved;
    QV_TRY_MSG(subject_->notify(conflict, resolved),
               describe("Unable to resolve conflict for object", conflict.version(0), key).c_str());
    QV_TRY(keepResolution(key, resolved, conflict));
    return qv::ok;
}

qv::ECode KeyMerge::settle(const Record& record, bool& handedOver) {
    handedOver = false;
    BlobSPtr values[3];
    for (int place = basePlace; place <= leg2Place; ++place) {
        if (!record.pairs[place])
            continue;
        QV_TRY(subject_->preprocessBlob((*record.pairs[place])->value(), values[place]));
        // An entry without a value cannot be merged, nor left out silently.
        if (!values[place])
            return QV_FAIL(qv::null, "a dictionary entry has no value to merge");
    }
    const BlobSPtr& b = values[basePlace];
    const BlobSPtr& l1 = values[leg1Place];
    const BlobSPtr& l2 = values[leg2Place];
    const DictionaryPairSPtr* const b0 = record.pairs[basePlace];
    const DictionaryPairSPtr* const p1 = record.pairs[leg1Place];
    const DictionaryPairSPtr* const p2 = record.pairs[leg2Place];
    const std::string& key = (*(b0 ? b0 : p1 ? p1 : p2))->key();

    bool comparable = !record.forced;
    for (const BlobSPtr& value : values)
        comparable = comparable && (!value || value->properties().has(BlobPartial::EProperties::canonical()));

    bool equal = false;
    if (b && l1 && l2) {
        if (comparable) {
            QV_TRY(b->isEqual(l1, equal));
            if (equal) {
                QV_TRY(b->isEqual(l2, equal));
                // Unchanged everywhere: the base's value; changed in leg 2 only: leg 2's.
                if (equal)
                    keep(b0, b);
                else
                    keep(p2, l2);
                return qv::ok;
            }
            QV_TRY(b->isEqual(l2, equal));
            // Changed in leg 1 only.
            if (equal) {
                keep(p1, l1);
                return qv::ok;
            }
            QV_TRY(l1->isEqual(l2, equal));
            // Changed identically in both legs.
            if (equal) {
                keep(p1, l1);
                return qv::ok;
            }
        }
        // Changed differently in both legs, or not comparable.
        handedOver = true;
        QV_TRY(handOver(key, Conflict::ofCollision(b, l1, l2)));
        return qv::ok;
    }
    if (b && (l1 || l2)) {
        const BlobSPtr& leg = l1 ? l1 : l2;
        if (comparable) {
            QV_TRY(b->isEqual(leg, equal));
            // Removed by one leg, unchanged in the other: the kind decides.
            if (equal) {
                QV_TRY(considerToDrop(b0, b));
                return qv::ok;
            }
        }
        // Removed by one leg, changed (or not comparable) in the other.
        handedOver = true;
        QV_TRY(handOver(key, Conflict::ofMissingChange(b, leg)));
        return qv::ok;
    }
    if (l1 && l2) {
        if (comparable) {
            QV_TRY(l1->isEqual(l2, equal));
            // Added identically by both legs.
            if (equal) {
                keep(p1, l1);
                return qv::ok;
            }
        }
        // Added differently by both legs (or not comparable).
        handedOver = true;
        QV_TRY(handOver(key, Conflict::ofEvilTwins(l1, l2)));
        return qv::ok;
    }
    const BlobSPtr& single = b ? b : l1 ? l1 : l2;
    assert(single && "a record holds at least one pair");
    if (!comparable) {
        handedOver = true;
        QV_TRY(handOver(key, Conflict::ofUnmergeableSingle(single)));
        return qv::ok;
    }
    // Removed by both legs: the kind decides. Added by one leg: kept.
    if (b)
        QV_TRY(considerToDrop(b0, b));
    else
        keep(p1 ? p1 : p2, single);
    return qv::ok;
}

qv::ECode KeyMerge::packResolved() {
    for (ResolvedList::const_reverse_iterator it = resolved_.rbegin(); it != resolved_.rend(); ++it) {
        ObjectSPtr packed;
        QV_TRY_MSG(subject_->notifyPackage(it->second, packed),
                   describe("Dictionary merge was unable to pack object", it->second, it->first).c_str());
        if (!packed)
            continue;
        // Entries hold blobs; anything else would be read as one later.
        if (!ObjectFactory::isA(packed, BlobPartial::staticInprocId()))
            return QV_FAIL(qv::mismatch, describe("Dictionary merge was given a packed object that is not a blob",
                                                  it->second, it->first)
                                             .c_str());
        store(it->first, BlobPartial::downcast(packed));
    }
    return qv::ok;
}

// Null: qv::null; not a dictionary: qv::mismatch.
qv::ECode viewAsDictionary(const ObjectSPtr& object, DictionarySPtr& dictionary) {
    if (!object)
        return QV_FAIL(qv::null, "a dictionary version to merge is missing");
    if (!ObjectFactory::isA(object, DictionaryPartial::staticInprocId()))
        return QV_FAIL(qv::mismatch, nullptr);
    dictionary = DictionaryPartial::downcast(object);
    return qv::ok;
}

} // namespace

qv::ECode DictionaryMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                     const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    assert(subject && "a merge needs its subject");
    DictionarySPtr versions[3];
    QV_TRY(viewAsDictionary(base, versions[basePlace]));
    QV_TRY(viewAsDictionary(leg1, versions[leg1Place]));
    QV_TRY(viewAsDictionary(leg2, versions[leg2Place]));
    const DictionaryPartial::EType type = versions[basePlace]->type();
    if (versions[leg1Place]->type() != type || versions[leg2Place]->type() != type)
        return QV_FAIL(qv::mismatch, nullptr);

    Records records(std::max({versions[basePlace]->pairs().size(), versions[leg1Place]->pairs().size(),
                              versions[leg2Place]->pairs().size()}));
    for (int place = basePlace; place <= leg2Place; ++place)
        QV_TRY(populate(*versions[place], static_cast<Place>(place), records));
    records.link();
    if (records.circular())
        return QV_FAIL(qv::inaccessible, nullptr);

    // The next key is the earliest pending one that no pending key depends on.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> ready;
    for (std::uint32_t i = 0; i < records.inOrder.size(); ++i)
        if (records.inOrder[i].dependers == 0)
            ready.push(i);

    KeyMerge merge(subject, type);
    merge.pairs().reserve(records.inOrder.size());
    for (std::size_t remaining = records.inOrder.size(); remaining > 0; --remaining) {
        // Keys remain but each has a depender: the links go round.
        if (ready.empty())
            return QV_FAIL(qv::inaccessible, nullptr);
        const Record& record = records.inOrder[ready.top()];
        ready.pop();

        bool handedOver = false;
        QV_TRY(merge.settle(record, handedOver));

        for (std::uint32_t link = record.firstLink; link < record.lastLink; ++link) {
            Record& dependee = records.inOrder[records.links[link]];
            // What a key handed to the subject depends on goes to the subject too.
            if (handedOver)
                dependee.forced = true;
            if (--dependee.dependers == 0)
                ready.push(records.links[link]);
        }
    }
    QV_TRY(merge.packResolved());

    DictionaryPartial::Builder builder;
    builder.set_source(ObjectPartial::ESourceId::merger())
        .set_descriptor(versions[basePlace]->descriptor())
        .set_metaData(versions[basePlace]->metaData());
    builder.mutable_pairs()->swap(merge.pairs());
    out = builder.finalize();
    return qv::ok;
}

} // namespace orvek
