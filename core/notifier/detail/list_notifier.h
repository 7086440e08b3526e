#ifndef DOVETEL_CORE_NOTIFIER_DETAIL_LIST_NOTIFIER_H
#define DOVETEL_CORE_NOTIFIER_DETAIL_LIST_NOTIFIER_H

// The list of subscriptions behind WeakNotifier and SharedNotifier; the two
// differ only in how a subscription holds its listener (ListenerPtr is a
// weak or a shared pointer to IListener).

#include "core/notifier/detail/notifier_support.h"

#include <boost/function/function1.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cassert>
#include <vector>

namespace nfr {
namespace detail {

// The listener a subscription still reaches; empty once it has expired.
template <class T>
boost::shared_ptr<T> reach(const boost::weak_ptr<T>& listener) {
    return listener.lock();
}

template <class T>
const boost::shared_ptr<T>& reach(const boost::shared_ptr<T>& listener) {
    return listener;
}

template <class IListener, class ListenerPtr>
class ListNotifier {
public:
    // Delivers one event to one listener.
    typedef boost::function1<qv::ECode, IListener*> CallbackFunction;

    // One subscription. Its listener never changes; there is no unsubscription.
    class Controller {
    public:
        explicit Controller(const boost::shared_ptr<IListener>& listener) : listener_(listener) {}
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;

        // Empty when the listener has expired (weak) or was never set.
        boost::shared_ptr<IListener> listener() const { return reach(listener_); }

        AbandonedEvents& abandonedEvents() { return abandonedEvents_; }

    private:
        const ListenerPtr listener_;
        AbandonedEvents abandonedEvents_;
    };

    ListNotifier(const ListNotifier&) = delete;
    ListNotifier& operator=(const ListNotifier&) = delete;

    // Appends a listener; X* must convert to IListener*. qv::alreadyExists when the same
    // object is already subscribed, qv::null for an empty pointer.
    template <class X>
    qv::ECode subscribe(const boost::shared_ptr<X>& listener);
    // The same for a listener that takes events only for objects of the
    // given keys and answers qv::notInterested (or qv::discontinue) for any
    // other: a search for another key skips it. Searches without a key and
    // dispatches still ask it.
    template <class X>
    qv::ECode subscribeFor(const boost::shared_ptr<X>& listener, const InterestKeys& keys);

    // Asks one subscription. qv::ok with `interested` telling whether the
    // listener took the event, or the listener's failure.
    qv::ECode checkIfInterested(const boost::shared_ptr<Controller>& controller, int eventId,
                                const CallbackFunction& callback, bool& interested) const;

    // Asks the listeners in subscription order until one takes the event and
    // gives its controller in `found`. When nobody does, answers
    // `defaultCode`, recorded as a report when it is an error.
    qv::ECode findFirstInterested(int eventId, const CallbackFunction& callback,
                                  boost::shared_ptr<Controller>& found, qv::ECode defaultCode) const;
    qv::ECode findFirstInterested(int eventId, const CallbackFunction& callback,
                                  qv::ECode defaultCode) const;
    // The same search for an event about an object of `key`: the listeners
    // subscribed for other keys are not asked.
    qv::ECode findFirstInterested(const void* key, int eventId, const CallbackFunction& callback,
                                  boost::shared_ptr<Controller>& found, qv::ECode defaultCode) const;
    qv::ECode findFirstInterested(const void* key, int eventId, const CallbackFunction& callback,
                                  qv::ECode defaultCode) const;

    // Delivers to every listener; qv::unknown with every failed listener's report
    // folded in when any answered neither qv::ok nor qv::discontinue.
    qv::ECode dispatch(int eventId, const CallbackFunction& callback) const;

protected:
    ListNotifier() = default;
    ~ListNotifier() = default;

private:
    typedef AppendList<boost::shared_ptr<Controller>> Controllers;

    template <class X>
    qv::ECode subscribeWith(const boost::shared_ptr<X>& listener, const InterestKeys* keys);
    // Asks the controllers that `next` gives until one takes the event; a
    // listener's failure is passed on without a location line.
    template <class Next>
    qv::ECode search(Next&& next, int eventId, const CallbackFunction& callback,
                     boost::shared_ptr<Controller>& found) const;

    // The lists as they are now; walked without the lock, since appending
    // never changes what a snapshot reads.
    typename Controllers::Snapshot snapshot() const {
        boost::shared_lock<boost::shared_mutex> lock(rwMutex_);
        return listeners_.snapshot();
    }

    mutable boost::shared_mutex rwMutex_;
    Controllers listeners_;
    SubscriptionIndex index_;
};

template <class IListener, class ListenerPtr>
template <class X>
qv::ECode ListNotifier<IListener, ListenerPtr>::subscribe(const boost::shared_ptr<X>& listener) {
    // The failure starts there, with its one location line.
    return subscribeWith(listener, nullptr);
}

template <class IListener, class ListenerPtr>
template <class X>
qv::ECode ListNotifier<IListener, ListenerPtr>::subscribeFor(const boost::shared_ptr<X>& listener,
                                                            const InterestKeys& keys) {
    return subscribeWith(listener, &keys);
}

template <class IListener, class ListenerPtr>
template <class X>
qv::ECode ListNotifier<IListener, ListenerPtr>::subscribeWith(const boost::shared_ptr<X>& listener,
                                                              const InterestKeys* keys) {
    const boost::shared_ptr<IListener> added(listener);
    if (!added)
        return QV_FAIL(qv::null, "no listener to subscribe");

    boost::unique_lock<boost::shared_mutex> lock(rwMutex_);
    for (const std::size_t position : index_.positionsOf(added.get())) {
        if (listeners_[position]->listener().get() == added.get())
            return QV_FAIL(qv::alreadyExists, nullptr);
    }
    index_.add(listeners_.size(), added.get(), keys);
    listeners_.push_back(boost::make_shared<Controller>(added));
    return qv::ok;
}

template <class IListener, class ListenerPtr>
template <class Next>
qv::ECode ListNotifier<IListener, ListenerPtr>::search(Next&& next, int eventId, const CallbackFunction& callback,
                                                      boost::shared_ptr<Controller>& found) const {
    found.reset();
    while (const boost::shared_ptr<Controller>* controller = next()) {
        bool interested = false;
        const qv::ECode code = checkIfInterested(*controller, eventId, callback, interested);
        if (qv::isError(code))
            return code;
        if (interested) {
            found = *controller;
            return qv::ok;
        }
    }
    return qv::ok;
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::checkIfInterested(
    const boost::shared_ptr<Controller>& controller, int eventId, const CallbackFunction& callback,
    bool& interested) const {
    assert(controller && "checkIfInterested needs a controller");
    assert(callback && "a notifier needs a callback");
    interested = false;
    const boost::shared_ptr<IListener> listener = controller->listener();
    if (!listener || controller->abandonedEvents().contains(eventId))
        return qv::ok;

    const qv::ECode answer = callback(listener.get());
    switch (answer) {
    case qv::ok:
        interested = true;
        return qv::ok;
    case qv::notInterested:
        // A decline needs no report; one left by the listener is dropped.
        qv::ignoreError();
        return qv::ok;
    case qv::discontinue:
        controller->abandonedEvents().add(eventId);
        qv::ignoreError();
        return qv::ok;
    default:
        QV_CONTEXT(nullptr);
        return answer;
    }
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::findFirstInterested(
    int eventId, const CallbackFunction& callback, boost::shared_ptr<Controller>& found,
    qv::ECode defaultCode) const {
    const typename Controllers::Snapshot controllers = snapshot();
    std::size_t at = 0;
    const auto next = [&]() { return at < controllers.size() ? &controllers[at++] : nullptr; };
    const qv::ECode code = search(next, eventId, callback, found);
    if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return code;
    }
    if (found)
        return qv::ok;
    if (qv::isError(defaultCode))
        return QV_FAIL(defaultCode, nullptr);
    return defaultCode;
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::findFirstInterested(
    const void* key, int eventId, const CallbackFunction& callback, boost::shared_ptr<Controller>& found,
    qv::ECode defaultCode) const {
    typename Controllers::Snapshot controllers;
    SubscriptionIndex::Positions::Snapshot open;
    SubscriptionIndex::KeyedSnapshot keyed;
    {
        boost::shared_lock<boost::shared_mutex> lock(rwMutex_);
        controllers = listeners_.snapshot();
        index_.positions(key, open, keyed);
    }
    // The two position lists merged, in subscription order.
    std::size_t i = 0, j = 0;
    const auto next = [&]() -> const boost::shared_ptr<Controller>* {
        if (i < open.size() && (j >= keyed.size() || open[i] < keyed[j]))
            return &controllers[open[i++]];
        if (j < keyed.size())
            return &controllers[keyed[j++]];
        return nullptr;
    };
    const qv::ECode code = search(next, eventId, callback, found);
    if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return code;
    }
    if (found)
        return qv::ok;
    if (qv::isError(defaultCode))
        return QV_FAIL(defaultCode, nullptr);
    return defaultCode;
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::findFirstInterested(const void* key, int eventId,
                                                                   const CallbackFunction& callback,
                                                                   qv::ECode defaultCode) const {
    boost::shared_ptr<Controller> found;
    const qv::ECode code = findFirstInterested(key, eventId, callback, found, defaultCode);
    if (!qv::isError(code))
        return qv::ok;
    QV_CONTEXT(nullptr);
    return code;
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::findFirstInterested(
    int eventId, const CallbackFunction& callback, qv::ECode defaultCode) const {
    boost::shared_ptr<Controller> found;
    const qv::ECode code = findFirstInterested(eventId, callback, found, defaultCode);
    if (!qv::isError(code))
        return qv::ok;
    QV_CONTEXT(nullptr);
    return code;
}

template <class IListener, class ListenerPtr>
qv::ECode ListNotifier<IListener, ListenerPtr>::dispatch(int eventId,
                                                         const CallbackFunction& callback) const {
    assert(callback && "a notifier needs a callback");
    const typename Controllers::Snapshot controllers = snapshot();
    DispatchSummary summary;
    for (std::size_t at = 0; at < controllers.size(); ++at) {
        const boost::shared_ptr<Controller>& controller = controllers[at];
        const boost::shared_ptr<IListener> listener = controller->listener();
        if (!listener || controller->abandonedEvents().contains(eventId))
            continue;
        const qv::ECode answer = callback(listener.get());
        if (answer == qv::ok)
            continue;
        if (answer == qv::discontinue) {
            controller->abandonedEvents().add(eventId);
            qv::ignoreError();
            continue;
        }
        // qv::notInterested included: every listener is meant to take a dispatched event.
        summary.addFailure(NFR_HERE_);
    }
    return summary.finish(NFR_HERE_);
}

} // namespace detail
} // namespace nfr

#endif
