#ifndef DOVETEL_CORE_NOTIFIER_WEAK_NOTIFIER_H
#define DOVETEL_CORE_NOTIFIER_WEAK_NOTIFIER_H

// A list of observers held weakly. Events go to every observer (`dispatch`)
// or to the observers in subscription order until one takes it
// (`findFirstInterested`). Observers answer qv::ok to take an event, qv::notInterested to
// pass it on this time and qv::discontinue to never be asked for that event id again.
// An observer that has expired is skipped; the notifier never keeps one alive.

#include "core/notifier/detail/list_notifier.h"

namespace nfr {

template <class IListener>
class WeakNotifier : public detail::ListNotifier<IListener, boost::weak_ptr<IListener>> {};

} // namespace nfr

#endif
