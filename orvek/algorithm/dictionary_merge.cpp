#include "orvek/algorithm/dictionary_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/object_factory.h"

#include <boost/make_shared.hpp>

#include <cassert>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvek {

namespace {

enum Place { basePlace = 0, leg1Place = 1, leg2Place = 2 };

// The versions of one key. A merge object so that it can stand in a
// dependency manager; never merged itself.
class Merge3WayObject : public Object {
public:
    explicit Merge3WayObject(std::size_t order) : order(order) {}

    DictionaryPairSPtr pairs[3]; // by place; empty where that version lacks the key
    const std::size_t order;     // position of the key's first appearance
    bool forced = false;         // must be handed to the subject whatever the values
};
typedef boost::shared_ptr<Merge3WayObject> RecordSPtr;

// The pending keys in order of first appearance (the base's entries, then
// those only the legs have), so that the merge order never depends on hashing.
struct Records {
    std::vector<RecordSPtr> inOrder;
    std::unordered_map<std::string, std::size_t> byKey;
};

typedef std::vector<std::pair<std::string, ObjectSPtr>> ResolvedList;

std::string describe(const char* text, const ObjectSPtr& object, const std::string& key) {
    return std::string(text) + ": descriptor = " + descriptorText(object->descriptor()) + ", key = " + key;
}

// Enters one version's entries and links. Of two pairs with one key, the
// later one takes part.
qv::ECode populate(const Dictionary& dictionary, Place place, Records& records, DependencyManager& manager) {
    const bool linked = dictionary.dependencyManager() != nullptr;
    std::unordered_map<const Object*, std::size_t> owner;
    for (const DictionaryPairSPtr& pair : dictionary.pairs()) {
        if (!pair)
            return QV_FAIL(qv::null, nullptr);
        const auto entry = records.byKey.emplace(pair->key(), records.inOrder.size());
        if (entry.second)
            records.inOrder.push_back(boost::make_shared<Merge3WayObject>(records.inOrder.size()));
        records.inOrder[entry.first->second]->pairs[place] = pair;
        if (linked && pair->value())
            owner[pair->value().get()] = entry.first->second;
    }
    if (!linked)
        return qv::ok;
    for (const DependencyManager::LinkMap::value_type& links : dictionary.dependencyManager()->getDependers()) {
        const auto depender = owner.find(links.first.get());
        if (depender == owner.end())
            return QV_FAIL(qv::null, nullptr);
        for (const ObjectSPtr& value : links.second) {
            const auto dependee = owner.find(value.get());
            if (dependee == owner.end())
                return QV_FAIL(qv::null, nullptr);
            QV_TRY(manager.addDependency(records.inOrder[depender->second], records.inOrder[dependee->second]));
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
    qv::ECode settle(const Merge3WayObject& record, bool& handedOver);
    // Packs the resolved keys, latest first, behind the settled ones.
    qv::ECode packResolved();

    std::vector<DictionaryPairSPtr>& pairs() { return pairs_; }

private:
    void store(const std::string& key, const BlobSPtr& value);
    qv::ECode considerToDrop(const std::string& key, const BlobSPtr& value);
    qv::ECode dropped(const ObjectSPtr& value) const;
    // What the subject answers for a key: a resolved object to pack later,
    // or nothing, and then every version given leaves the result.
    void keepResolution(const std::string& key, const ObjectSPtr& resolved, const BlobSPtr& first,
                        const BlobSPtr& second, const BlobSPtr& third);
    qv::ECode collision(const std::string& key, const BlobSPtr& b, const BlobSPtr& l1, const BlobSPtr& l2);
    qv::ECode missingChange(const std::string& key, const BlobSPtr& b, const BlobSPtr& leg);
    qv::ECode evilTwins(const std::string& key, const BlobSPtr& l1, const BlobSPtr& l2);
    qv::ECode unmergeable(const std::string& key, const BlobSPtr& single);

    const MergeObjectsSubjectSPtr& subject_;
    const DictionaryPartial::EType type_;
    std::vector<DictionaryPairSPtr> pairs_;
    ResolvedList resolved_;
};

void KeyMerge::store(const std::string& key, const BlobSPtr& value) {
    if (value)
        pairs_.push_back(DictionaryPair::Builder().set_key(key).set_value(value).finalize());
}

qv::ECode KeyMerge::considerToDrop(const std::string& key, const BlobSPtr& value) {
    if (type_ == DictionaryPartial::EType::composition()) {
        QV_TRY(dropped(value));
        return qv::ok;
    }
    if (type_ == DictionaryPartial::EType::mixture()) {
        store(key, value);
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, nullptr);
}

qv::ECode KeyMerge::dropped(const ObjectSPtr& value) const {
    QV_TRY(subject_->notifyDropped(value));
    return qv::ok;
}

void KeyMerge::keepResolution(const std::string& key, const ObjectSPtr& resolved, const BlobSPtr& first,
                              const BlobSPtr& second, const BlobSPtr& third) {
    if (resolved) {
        resolved_.emplace_back(key, resolved);
        return;
    }
    for (const BlobSPtr& given : {first, second, third}) {
        if (given && qv::isError(dropped(given)))
            qv::ignoreError();
    }
}

qv::ECode KeyMerge::collision(const std::string& key, const BlobSPtr& b, const BlobSPtr& l1, const BlobSPtr& l2) {
    ObjectSPtr resolved;
    QV_TRY_MSG(subject_->notifyCollision(b, l1, l2, resolved),
               describe("Unable to resolve conflict for object", b, key).c_str());
    keepResolution(key, resolved, b, l1, l2);
    return qv::ok;
}

qv::ECode KeyMerge::missingChange(const std::string& key, const BlobSPtr& b, const BlobSPtr& leg) {
    ObjectSPtr resolved;
    QV_TRY_MSG(subject_->notifyMissingChange(b, leg, resolved),
               describe("Unable to resolve conflict for object", b, key).c_str());
    keepResolution(key, resolved, b, leg, BlobSPtr());
    return qv::ok;
}

qv::ECode KeyMerge::evilTwins(const std::string& key, const BlobSPtr& l1, const BlobSPtr& l2) {
    ObjectSPtr resolved;
    QV_TRY_MSG(subject_->notifyEvilTwins(l1, l2, resolved),
               describe("Unable to resolve conflict for object", l1, key).c_str());
    keepResolution(key, resolved, l1, l2, BlobSPtr());
    return qv::ok;
}

qv::ECode KeyMerge::unmergeable(const std::string& key, const BlobSPtr& single) {
    ObjectSPtr resolved;
    QV_TRY_MSG(subject_->notifyUnmergeableSingle(single, resolved),
               describe("Unable to resolve conflict for object", single, key).c_str());
    keepResolution(key, resolved, single, BlobSPtr(), BlobSPtr());
    return qv::ok;
}

qv::ECode KeyMerge::settle(const Merge3WayObject& record, bool& handedOver) {
    handedOver = false;
    BlobSPtr values[3];
    for (int place = basePlace; place <= leg2Place; ++place) {
        if (!record.pairs[place])
            continue;
        QV_TRY(subject_->preprocessBlob(record.pairs[place]->value(), values[place]));
        // An entry without a value cannot be merged, nor left out silently.
        if (!values[place])
            return QV_FAIL(qv::null, nullptr);
    }
    const BlobSPtr& b = values[basePlace];
    const BlobSPtr& l1 = values[leg1Place];
    const BlobSPtr& l2 = values[leg2Place];
    const std::string& key = (record.pairs[basePlace]    ? record.pairs[basePlace]
                              : record.pairs[leg1Place] ? record.pairs[leg1Place]
                                                        : record.pairs[leg2Place])
                                 ->key();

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
                store(key, equal ? b : l2);
                return qv::ok;
            }
            QV_TRY(b->isEqual(l2, equal));
            // Changed in leg 1 only.
            if (equal) {
                store(key, l1);
                return qv::ok;
            }
            QV_TRY(l1->isEqual(l2, equal));
            // Changed identically in both legs.
            if (equal) {
                store(key, l1);
                return qv::ok;
            }
        }
        // Changed differently in both legs, or not comparable.
        handedOver = true;
        QV_TRY(collision(key, b, l1, l2));
        return qv::ok;
    }
    if (b && (l1 || l2)) {
        const BlobSPtr& leg = l1 ? l1 : l2;
        if (comparable) {
            QV_TRY(b->isEqual(leg, equal));
            // Removed by one leg, unchanged in the other: the kind decides.
            if (equal) {
                QV_TRY(considerToDrop(key, b));
                return qv::ok;
            }
        }
        // Removed by one leg, changed (or not comparable) in the other.
        handedOver = true;
        QV_TRY(missingChange(key, b, leg));
        return qv::ok;
    }
    if (l1 && l2) {
        if (comparable) {
            QV_TRY(l1->isEqual(l2, equal));
            // Added identically by both legs.
            if (equal) {
                store(key, l1);
                return qv::ok;
            }
        }
        // Added differently by both legs (or not comparable).
        handedOver = true;
        QV_TRY(evilTwins(key, l1, l2));
        return qv::ok;
    }
    const BlobSPtr& single = b ? b : l1 ? l1 : l2;
    assert(single && "a record holds at least one pair");
    if (!comparable) {
        handedOver = true;
        QV_TRY(unmergeable(key, single));
        return qv::ok;
    }
    // Removed by both legs: the kind decides. Added by one leg: kept.
    if (b)
        QV_TRY(considerToDrop(key, b));
    else
        store(key, single);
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
            return QV_FAIL(qv::mismatch,
                           describe("Dictionary merge was given a packed object that is not a blob", it->second,
                                    it->first)
                               .c_str());
        store(it->first, BlobPartial::downcast(packed));
    }
    return qv::ok;
}

// Null: 111; not a dictionary: 109.
qv::ECode viewAsDictionary(const ObjectSPtr& object, DictionarySPtr& dictionary) {
    if (!object)
        return QV_FAIL(qv::null, nullptr);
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

    Records records;
    DependencyManager manager;
    for (int place = basePlace; place <= leg2Place; ++place)
        QV_TRY(populate(*versions[place], static_cast<Place>(place), records, manager));
    if (manager.hasCircular())
        return QV_FAIL(qv::inaccessible, nullptr);

    // The next key is the earliest pending one that no pending key depends on.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<std::size_t>> ready;
    for (const RecordSPtr& record : records.inOrder)
        if (!manager.isDependee(record))
            ready.push(record->order);

    KeyMerge merge(subject, type);
    merge.pairs().reserve(records.inOrder.size());
    std::vector<ObjectSPtr> dependees;
    for (std::size_t remaining = records.inOrder.size(); remaining > 0; --remaining) {
        // Keys remain but each has a depender: the links go round.
        if (ready.empty())
            return QV_FAIL(qv::inaccessible, nullptr);
        const RecordSPtr record = records.inOrder[ready.top()];
        ready.pop();

        bool handedOver = false;
        QV_TRY(merge.settle(*record, handedOver));

        dependees.clear();
        const DependencyManager::LinkMap::const_iterator links = manager.getDependers().find(record);
        if (links != manager.getDependers().end())
            dependees.assign(links->second.begin(), links->second.end());
        QV_TRY(manager.removeAllDependenciesForObject(record));
        for (const ObjectSPtr& dependee : dependees) {
            Merge3WayObject& next = static_cast<Merge3WayObject&>(*dependee);
            // What a key handed to the subject depends on goes to the subject too.
            if (handedOver)
                next.forced = true;
            if (!manager.isDependee(dependee))
                ready.push(next.order);
        }
        records.inOrder[record->order].reset();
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
