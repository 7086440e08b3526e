#ifndef DOVETEL_CORE_NOTIFIER_DETAIL_NOTIFIER_SUPPORT_H
#define DOVETEL_CORE_NOTIFIER_DETAIL_NOTIFIER_SUPPORT_H

// Pieces the notifier templates share that do not depend on the listener
// type; built once in notifier.cpp.

#include "core/error/qverror.h"

#include <boost/dynamic_bitset/dynamic_bitset.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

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

// The abandoned events of one subscription with the lock that guards them.
// The lock is held only around one test or one change, never while a
// listener runs.
class AbandonedEvents {
public:
    AbandonedEvents() = default;
    AbandonedEvents(const AbandonedEvents&) = delete;
    AbandonedEvents& operator=(const AbandonedEvents&) = delete;

    bool contains(int eventId) const;
    void add(int eventId);

private:
    mutable boost::shared_mutex rwMutex_;
    EventSet events_;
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

} // namespace detail
} // namespace nfr

#endif
