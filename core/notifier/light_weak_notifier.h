#ifndef DOVETEL_CORE_NOTIFIER_LIGHT_WEAK_NOTIFIER_H
#define DOVETEL_CORE_NOTIFIER_LIGHT_WEAK_NOTIFIER_H

// A notifier with at most one observer, held weakly. Observers answer as for
// WeakNotifier; a new observer may take the place of one that has expired
// and starts with no abandoned events.

#include "core/notifier/detail/notifier_support.h"

#include <boost/function/function1.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cassert>

namespace nfr {

template <class IListener>
class LightWeakNotifier {
public:
    typedef boost::function1<qv::ECode, IListener*> CallbackFunction;

    LightWeakNotifier() = default;
    LightWeakNotifier(const LightWeakNotifier&) = delete;
    LightWeakNotifier& operator=(const LightWeakNotifier&) = delete;

    // Sets the observer; X* must convert to IListener*. qv::alreadyExists when it already
    // is the observer, qv::tooMany while another one is alive, qv::null for an empty pointer.
    template <class X>
    qv::ECode subscribe(const boost::shared_ptr<X>& listener);

    // qv::ok when there is no observer, it took the event or it answered qv::discontinue;
    // otherwise qv::unknown with the observer's report folded in.
    qv::ECode dispatch(int eventId, const CallbackFunction& callback) const;

    // qv::ok when the observer took the event, its failure, or `defaultCode`
    // (recorded when it is an error) when there is none or it declined.
    qv::ECode findFirstInterested(int eventId, const CallbackFunction& callback,
                                  qv::ECode defaultCode) const;

private:
    // The live observer, unless it abandoned the event.
    boost::shared_ptr<IListener> listenerFor(int eventId) const {
        boost::shared_lock<boost::shared_mutex> lock(rwMutex_);
        if (detail::isAbandoned(abandonedEvents_, eventId))
            return boost::shared_ptr<IListener>();
        return listener_.lock();
    }

    // Records a qv::discontinue answer of `listener`, unless it is no longer the observer.
    void abandon(const IListener* listener, int eventId) const {
        boost::unique_lock<boost::shared_mutex> lock(rwMutex_);
        if (listener_.lock().get() == listener)
            detail::abandon(abandonedEvents_, eventId);
    }

    mutable boost::shared_mutex rwMutex_;
    boost::weak_ptr<IListener> listener_;
    mutable detail::EventSet abandonedEvents_;
};

template <class IListener>
template <class X>
qv::ECode LightWeakNotifier<IListener>::subscribe(const boost::shared_ptr<X>& listener) {
    const boost::shared_ptr<IListener> added(listener);
    if (!added)
        return QV_FAIL(qv::null, "no listener to subscribe");

    // Declared before the lock: should this hold the last reference to the
    // old observer, it is destroyed after the lock is released.
    boost::shared_ptr<IListener> current;
    boost::unique_lock<boost::shared_mutex> lock(rwMutex_);
    current = listener_.lock();
    if (current == added)
        return QV_FAIL(qv::alreadyExists, nullptr);
    if (current)
        return QV_FAIL(qv::tooMany, nullptr);
    listener_ = added;
    abandonedEvents_.clear();
    return qv::ok;
}

template <class IListener>
qv::ECode LightWeakNotifier<IListener>::dispatch(int eventId, const CallbackFunction& callback) const {
    assert(callback && "a notifier needs a callback");
    const boost::shared_ptr<IListener> listener = listenerFor(eventId);
    if (!listener)
        return qv::ok;

    const qv::ECode answer = callback(listener.get());
    if (answer == qv::ok)
        return qv::ok;
    if (answer == qv::discontinue) {
        abandon(listener.get(), eventId);
        qv::ignoreError();
        return qv::ok;
    }
    detail::DispatchSummary summary;
    summary.addFailure(NFR_HERE_);
    return summary.finish(NFR_HERE_);
}

template <class IListener>
qv::ECode LightWeakNotifier<IListener>::findFirstInterested(int eventId,
                                                            const CallbackFunction& callback,
                                                            qv::ECode defaultCode) const {
    assert(callback && "a notifier needs a callback");
    const boost::shared_ptr<IListener> listener = listenerFor(eventId);
    if (listener) {
        const qv::ECode answer = callback(listener.get());
        switch (answer) {
        case qv::ok:
            return qv::ok;
        case qv::notInterested:
            qv::ignoreError();
            break;
        case qv::discontinue:
            abandon(listener.get(), eventId);
            qv::ignoreError();
            break;
        default:
            QV_CONTEXT(nullptr);
            return answer;
        }
    }
    if (qv::isError(defaultCode))
        return QV_FAIL(defaultCode, nullptr);
    return defaultCode;
}

} // namespace nfr

#endif
