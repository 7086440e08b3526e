/*
 * Backs the notifier templates with code that needs no listener type: placing list positions in
 * growing chunks, finding positions by listener or interest key, remembering abandoned events and
 * summing up failed dispatches. An index is filled through add() and read back as snapshots of
 * open and keyed positions. Abandoned ids live either in a plain set that the caller locks or in
 * AbandonedEvents, which does its own synchronisation and reuses the plain set for high ids. A
 * dispatch calls addFailure() after a failed answer and finish() at the end.
 */
#include "core/notifier/detail/notifier_support.h"

#include <algorithm>
#include <memory>

namespace nfr {
namespace detail {

namespace {

const char* const kDispatchFailed = "At least one of the observers failed on dispatch";

const std::size_t kFirstChunk = 4;

} // namespace

void chunkPlace(std::size_t index, std::size_t& chunk, std::size_t& at) {
    // Chunks 0..k-1 hold kFirstChunk * (2^k - 1) items.
    const unsigned long long n = index / kFirstChunk + 1;
    // `n` is at least 1, so the count of leading zeros is defined, and 63 minus it is the
    // rounded-down log2. Index 13 gives n = 4 and chunk 2; the two earlier chunks hold 12 items,
    // so `at` is 1.
    chunk = static_cast<std::size_t>(63 - __builtin_clzll(n));
    at = index - kFirstChunk * ((std::size_t(1) << chunk) - 1);
}

std::size_t chunkCapacity(std::size_t chunk) { return kFirstChunk << chunk; }

SubscriptionIndex::SubscriptionIndex() = default;
SubscriptionIndex::~SubscriptionIndex() = default;

// A null `keys` makes the position open to any key; an empty list leaves it out of both open_ and
// keyed_, so no lookup by key returns it.
void SubscriptionIndex::add(std::size_t position, const void* listener, const InterestKeys* keys) {
    byListener_.emplace(listener, position);
    if (!keys) {
        open_.push_back(position);
        return;
    }
    // A key listed twice must not record the position twice.
    InterestKeys distinct(*keys);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const void* key : distinct) {
        if (!key)
            continue;
        const auto made = keyed_.emplace(key, KeyPositions());
        KeyPositions& positions = made.first->second;
        if (made.second) {
            positions.first = position;
            continue;
        }
        if (!positions.more)
            positions.more = boost::make_shared<Positions>();
        positions.more->push_back(position);
    }
}

void SubscriptionIndex::positions(const void* key, Positions::Snapshot& open, KeyedSnapshot& keyed) const {
    open = open_.snapshot();
    keyed = KeyedSnapshot();
    const auto found = key ? keyed_.find(key) : keyed_.end();
    if (found == keyed_.end())
        return;
    keyed.count_ = 1;
    keyed.first_ = found->second.first;
    if (found->second.more)
        keyed.more_ = found->second.more->snapshot();
}

std::vector<std::size_t> SubscriptionIndex::positionsOf(const void* listener) const {
    std::vector<std::size_t> found;
    const auto range = byListener_.equal_range(listener);
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second);
    return found;
}

bool isAbandoned(const EventSet& events, int eventId) {
    // Negative ids are ruled out before the cast, which would turn them into huge indexes.
    return eventId >= 0 && static_cast<EventSet::size_type>(eventId) < events.size() &&
           events.test(static_cast<EventSet::size_type>(eventId));
}

void abandon(EventSet& events, int eventId) {
    if (eventId < 0)
        return;
    const EventSet::size_type index = static_cast<EventSet::size_type>(eventId);
    if (index >= events.size()) {
        // Whole blocks: the set costs the same and grows less often.
        const EventSet::size_type block = EventSet::bits_per_block;
        events.resize((index / block + 1) * block);
    }
    events.set(index);
}

AbandonedEvents::~AbandonedEvents() { delete higher_.load(std::memory_order_acquire); }

bool AbandonedEvents::contains(int eventId) const {
    if (eventId < 0)
        return false;
    if (eventId < kWordBits)
        return (low_.load(std::memory_order_acquire) >> eventId) & 1u;
    const Higher* const higher = higher_.load(std::memory_order_acquire);
    if (!higher)
        return false;
    boost::shared_lock<boost::shared_mutex> lock(higher->rwMutex);
    return isAbandoned(higher->events, eventId);
}

void AbandonedEvents::add(int eventId) {
    if (eventId < 0)
        return;
    if (eventId < kWordBits) {
        low_.fetch_or(std::uint64_t(1) << eventId, std::memory_order_acq_rel);
        return;
    }
    Higher* higher = higher_.load(std::memory_order_acquire);
    if (!higher) {
        // If the exchange fails, it loads the winner's pointer into `higher` and `made` deletes
        // the spare; if it succeeds, higher_ owns the object until the destructor.
        std::unique_ptr<Higher> made(new Higher);
        // Another thread may have made it first: that one serves both.
        if (higher_.compare_exchange_strong(higher, made.get(), std::memory_order_acq_rel))
            higher = made.release();
    }
    boost::unique_lock<boost::shared_mutex> lock(higher->rwMutex);
    abandon(higher->events, eventId);
}

void DispatchSummary::addFailure(const Location& at) {
    // Taken out first, before setError() installs the summary report.
    const qv::ErrorSPtr failure = qv::handleError();
    if (!report_) {
        qv::setError(qv::unknown, at.function, at.file, at.line, kDispatchFailed);
        report_ = qv::handleError();
    }
    qv::appendError(failure, report_.get());
}

qv::ECode DispatchSummary::finish(const Location& at) const {
    if (!report_)
        return qv::ok;
    qv::setError(*report_);
    qv::addErrorContext(at.function, at.file, at.line, nullptr);
    return qv::unknown;
}

} // namespace detail
} // namespace nfr
