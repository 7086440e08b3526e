#include "core/notifier/detail/notifier_support.h"

namespace nfr {
namespace detail {

namespace {

const char* const kDispatchFailed = "At least one of the observers failed on dispatch";

} // namespace

bool isAbandoned(const EventSet& events, int eventId) {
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

bool AbandonedEvents::contains(int eventId) const {
    boost::shared_lock<boost::shared_mutex> lock(rwMutex_);
    return isAbandoned(events_, eventId);
}

void AbandonedEvents::add(int eventId) {
    boost::unique_lock<boost::shared_mutex> lock(rwMutex_);
    abandon(events_, eventId);
}

void DispatchSummary::addFailure(const Location& at) {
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
