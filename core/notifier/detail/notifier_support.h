#ifndef DOVETEL_CORE_NOTIFIER_DETAIL_NOTIFIER_SUPPORT_H
#define DOVETEL_CORE_NOTIFIER_DETAIL_NOTIFIER_SUPPORT_H

// Pieces the notifier templates share that do not depend on the listener
// type; built once in notifier.cpp.

#include "core/error/qverror.h"

#include <boost/dynamic_bitset/dynamic_bitset.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nfr {
namespace detail {

// Where a notifier operation starts or extends a report.
struct Location {
    const char* function;
    const char* file;
    const char* line;
};

#define NFR_HERE_ (::nfr::detail::Location{__PRETTY_FUNCTION__, __FILE__, QV_LINE_})

// Event ids a listener answered qv::discontinue for, one bit per id. Ids beyond the
// size, and negative ids, are not in the set.
typedef boost::dynamic_bitset<> EventSet;

bool isAbandoned(const EventSet& events, int eventId);
// Grows the set as needed; a negative id is not recorded.
void abandon(EventSet& events, int eventId);

// The abandoned events of one subscription. Ids below 64, all the system
// uses, are bits of one word, tested and set without a lock; higher ids go
// to a set made on first need, whose lock is held only around one test or
// one change, never while a listener runs. A notifier holds one of these
// per subscription: most never abandon anything.
class AbandonedEvents {
public:
    AbandonedEvents() = default;
    ~AbandonedEvents();
    AbandonedEvents(const AbandonedEvents&) = delete;
    AbandonedEvents& operator=(const AbandonedEvents&) = delete;

    bool contains(int eventId) const;
    void add(int eventId);

private:
    static const int kWordBits = 64;
    struct Higher {
        mutable boost::shared_mutex rwMutex;
        EventSet events;
    };

    std::atomic<std::uint64_t> low_{0};
    std::atomic<Higher*> higher_{nullptr};
};

// The report of a dispatch in which listeners failed: code qv::unknown, the
// dispatch's location and message, then each failed listener's report in
// the order the failures were added.
class DispatchSummary {
public:
    // Takes the failed listener's report (if any) off the thread and folds
    // it in; the first failure starts the summary at `at`.
    void addFailure(const Location& at);

    // qv::ok when nothing failed; otherwise installs the summary as the
    // thread's report, adds the location `at` and answers qv::unknown.
    qv::ECode finish(const Location& at) const;

private:
    qv::ErrorSPtr report_;
};

// Where item `index` of an append list lies: chunk k holds kFirstChunk << k
// items, so a list of n items has about log2(n) chunks.
void chunkPlace(std::size_t index, std::size_t& chunk, std::size_t& at);
std::size_t chunkCapacity(std::size_t chunk);

// A list that only grows, read through snapshots without a lock: a snapshot
// sees the items that were there when it was taken, and appending never
// moves an item, so it costs no copy of the items a snapshot still reads
// (only of the short chunk table, when a snapshot shares it). The owner
// serialises appends and snapshots with its own lock.
template <class T>
class AppendList {
    typedef std::vector<boost::shared_ptr<T[]>> Chunks;

public:
    class Snapshot {
    public:
        std::size_t size() const { return size_; }
        const T& operator[](std::size_t index) const {
            std::size_t chunk = 0, at = 0;
            chunkPlace(index, chunk, at);
            return (*chunks_)[chunk][at];
        }

    private:
        friend class AppendList;
        boost::shared_ptr<const Chunks> chunks_;
        std::size_t size_ = 0;
    };

    AppendList() : chunks_(boost::make_shared<Chunks>()) {}

    std::size_t size() const { return size_; }
    const T& operator[](std::size_t index) const {
        std::size_t chunk = 0, at = 0;
        chunkPlace(index, chunk, at);
        return (*chunks_)[chunk][at];
    }

    void push_back(const T& value) {
        std::size_t chunk = 0, at = 0;
        chunkPlace(size_, chunk, at);
        if (chunk == chunks_->size()) {
            if (chunks_.use_count() != 1)
                chunks_ = boost::make_shared<Chunks>(*chunks_);
            chunks_->push_back(boost::shared_ptr<T[]>(new T[chunkCapacity(chunk)]));
        }
        (*chunks_)[chunk][at] = value;
        ++size_;
    }

    Snapshot snapshot() const {
        Snapshot taken;
        taken.chunks_ = chunks_;
        taken.size_ = size_;
        return taken;
    }

private:
    boost::shared_ptr<Chunks> chunks_;
    std::size_t size_ = 0;
};

// Opaque identities a listener subscribes for (say, the descriptors of the
// objects it handles); see ListNotifier::subscribeFor.
typedef std::vector<const void*> InterestKeys;

// The bookkeeping of a list notifier that does not depend on the listener
// type: which subscriptions a search for a key asks, and where each
// listener's subscriptions are. Positions index the subscription list.
// Not synchronised: the notifier's lock guards it.
class SubscriptionIndex {
public:
    typedef AppendList<std::size_t> Positions;

    // The positions of the subscriptions for one key, ascending.
    class KeyedSnapshot {
    public:
        std::size_t size() const { return count_ == 0 ? 0 : 1 + more_.size(); }
        std::size_t operator[](std::size_t index) const { return index == 0 ? first_ : more_[index - 1]; }

    private:
        friend class SubscriptionIndex;
        std::size_t count_ = 0;
        std::size_t first_ = 0;
        Positions::Snapshot more_;
    };

    SubscriptionIndex();
    ~SubscriptionIndex();
    SubscriptionIndex(const SubscriptionIndex&) = delete;
    SubscriptionIndex& operator=(const SubscriptionIndex&) = delete;

    // Records the subscription at `position`, made for the keys, or for
    // any key when `keys` is null.
    void add(std::size_t position, const void* listener, const InterestKeys* keys);
    // The positions a search for `key` asks, each ascending: the
    // subscriptions for any key, and those for this key.
    void positions(const void* key, Positions::Snapshot& open, KeyedSnapshot& keyed) const;
    // The positions of the subscriptions of a listener at this address
    // (expired ones included).
    std::vector<std::size_t> positionsOf(const void* listener) const;

private:
    // Most keys have one subscription: the others go to a list made on demand.
    struct KeyPositions {
        std::size_t first = 0;
        boost::shared_ptr<Positions> more;
    };

    Positions open_;
    std::unordered_map<const void*, KeyPositions> keyed_;
    std::unordered_multimap<const void*, std::size_t> byListener_;
};

// The key of a cache notifier's interest id: the object a shared pointer
// id stands for; other ids have none (false).
template <class Id>
bool interestKey(const Id&, const void*&) {
    return false;
}
template <class T>
bool interestKey(const boost::shared_ptr<T>& id, const void*& key) {
    key = id.get();
    return true;
}

} // namespace detail
} // namespace nfr

#endif
