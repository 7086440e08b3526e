#ifndef DOVETEL_CORE_NOTIFIER_SHARED_NOTIFIER_H
#define DOVETEL_CORE_NOTIFIER_SHARED_NOTIFIER_H

// A list of observers that the notifier owns: they live as long as the
// notifier. Otherwise the same as WeakNotifier (core/notifier/weak_notifier.h).

#include "core/notifier/detail/list_notifier.h"

namespace nfr {

template <class IListener>
class SharedNotifier : public detail::ListNotifier<IListener, boost::shared_ptr<IListener>> {};

} // namespace nfr

#endif
