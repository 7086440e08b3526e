#ifndef DOVETEL_ORVEK_SYSTEM_TASK_FUTURE_H
#define DOVETEL_ORVEK_SYSTEM_TASK_FUTURE_H

// The future of an engine pool task (the same type as tpool::Future),
// declared without the weight of the futures header, and the ways the
// engine waits on such futures. Code that holds or waits on a future itself
// includes core/thread_pool/thread_pool.h.

#include "core/error/object/error.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/detail/config.hpp>

#include <cstddef>

namespace boost {
#if defined BOOST_THREAD_PROVIDES_FUTURE
template <typename R> class future;
#else
template <typename R> class unique_future;
#endif
} // namespace boost

namespace orvek {

#if defined BOOST_THREAD_PROVIDES_FUTURE
typedef boost::future<boost::shared_ptr<qv::Error>> TaskFuture;
#else
typedef boost::unique_future<boost::shared_ptr<qv::Error>> TaskFuture;
#endif

// Blocks until one of the valid futures is ready and answers its index (the
// lowest when several are). Like every wait on a pool future it lets the
// pool replace a worker that blocks here. At least one future must be valid.
std::size_t waitForAny(TaskFuture* const* futures, std::size_t count);

// Waits for every valid future, then looks at their reports in index order:
// the first failing one becomes this thread's report (with this location)
// and its code is the answer. Invalid futures are skipped.
[[nodiscard]] qv::ECode waitForAll(TaskFuture* const* futures, std::size_t count);

} // namespace orvek

#endif
