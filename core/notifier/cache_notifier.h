#ifndef DOVETEL_CORE_NOTIFIER_CACHE_NOTIFIER_H
#define DOVETEL_CORE_NOTIFIER_CACHE_NOTIFIER_H

// A search over a list notifier (WeakNotifier or SharedNotifier) that
// remembers, per interest id, the observer that last took an event and asks
// it first next time. Keys compare and hash as their type defines it: a
// shared pointer key stands for the identity of its object, and its search
// skips the observers subscribed for other keys. Subscriptions go through
// the wrapped notifier.

#include "core/error/qverror.h"
#include "core/notifier/detail/notifier_support.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cassert>
#include <functional>
#include <unordered_map>

namespace nfr {

template <class Notifier, class InterestId, class Hash = std::hash<InterestId>>
class CacheNotifier {
public:
    typedef typename Notifier::Controller Controller;
    typedef typename Notifier::CallbackFunction CallbackFunction;

    explicit CacheNotifier(const boost::shared_ptr<Notifier>& notifier) : notifier_(notifier) {
        assert(notifier_ && "a cache notifier wraps a notifier");
    }
    CacheNotifier(const CacheNotifier&) = delete;
    CacheNotifier& operator=(const CacheNotifier&) = delete;

    // Asks the observer cached for `interestId`, then, when there is none or
    // it declines, searches all observers in subscription order (the cached
    // one included) and caches the one that takes the event. Answers as the
    // wrapped notifier's search.
    qv::ECode findFirstInterested(const InterestId& interestId, int eventId,
                                  const CallbackFunction& callback, qv::ECode defaultCode) const;

private:
    boost::shared_ptr<Controller> cached(const InterestId& interestId) const {
        boost::shared_lock<boost::shared_mutex> lock(rwMutex_);
        const auto it = cache_.find(interestId);
        return it == cache_.end() ? boost::shared_ptr<Controller>() : it->second;
    }

    const boost::shared_ptr<Notifier> notifier_;
    mutable boost::shared_mutex rwMutex_;
    mutable std::unordered_map<InterestId, boost::shared_ptr<Controller>, Hash> cache_;
};

template <class Notifier, class InterestId, class Hash>
qv::ECode CacheNotifier<Notifier, InterestId, Hash>::findFirstInterested(
    const InterestId& interestId, int eventId, const CallbackFunction& callback,
    qv::ECode defaultCode) const {
    if (const boost::shared_ptr<Controller> controller = cached(interestId)) {
        bool interested = false;
        const qv::ECode code = notifier_->checkIfInterested(controller, eventId, callback, interested);
        if (qv::isError(code)) {
            QV_CONTEXT(nullptr);
            return code;
        }
        if (interested)
            return qv::ok;
    }

    boost::shared_ptr<Controller> found;
    const void* key = nullptr;
    const qv::ECode code = detail::interestKey(interestId, key)
                               ? notifier_->findFirstInterested(key, eventId, callback, found, defaultCode)
                               : notifier_->findFirstInterested(eventId, callback, found, defaultCode);
    if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return code;
    }
    if (found) {
        boost::unique_lock<boost::shared_mutex> lock(rwMutex_);
        cache_[interestId] = found;
    }
    return qv::ok;
}

} // namespace nfr

#endif
