#include "orvek/system/task_future.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"

#include <boost/iterator/indirect_iterator.hpp>

#include <cassert>
#include <type_traits>
#include <vector>

namespace orvek {

static_assert(std::is_same<TaskFuture, tpool::Future>::value, "TaskFuture must be the pool's future");

std::size_t waitForAny(TaskFuture* const* futures, std::size_t count) {
    for (;;) {
        bool anyValid = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (!futures[i]->valid())
                continue;
            anyValid = true;
            if (futures[i]->is_ready())
                return i;
        }
        assert(anyValid && "waitForAny needs a valid future");
        if (!anyValid)
            return count;
        std::vector<TaskFuture*> pending;
        pending.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (futures[i]->valid())
                pending.push_back(futures[i]);
        // Registering with the futures runs their wait callbacks, which is
        // where the pool starts a worker for a thread that blocks.
        boost::wait_for_any(boost::make_indirect_iterator(pending.begin()),
                            boost::make_indirect_iterator(pending.end()));
    }
}

qv::ECode waitForAll(TaskFuture* const* futures, std::size_t count) {
    // Every task ends before any report is looked at: they may write into
    // the caller's frame.
    for (std::size_t i = 0; i < count; ++i)
        if (futures[i]->valid())
            tpool::waitUntilReady(*futures[i]);
    std::vector<tpool::ErrorSPtr> reports(count);
    for (std::size_t i = 0; i < count; ++i)
        if (futures[i]->valid())
            reports[i] = tpool::takeReport(*futures[i]);
    for (std::size_t i = 0; i < count; ++i) {
        if (qv::isError(reports[i])) {
            qv::setError(*reports[i]);
            QV_CONTEXT(nullptr);
            return reports[i]->code();
        }
    }
    return qv::ok;
}

} // namespace orvek
