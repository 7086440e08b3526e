#ifndef DOVETEL_ORVEK_SYSTEM_GLOBAL_THREAD_POOL_H
#define DOVETEL_ORVEK_SYSTEM_GLOBAL_THREAD_POOL_H

// The engine's thread pool, made at start-up level 3.

#include "core/thread_pool/thread_pool.h"

namespace orvek {

class GlobalThreadPool : public tpool::ThreadPool {
public:
    // At most two workers scheduled, at least two kept for waiting threads.
    GlobalThreadPool();
    // Other counts, for tests that vary the pool.
    GlobalThreadPool(int maxThreads, int minThreads);
};

typedef boost::shared_ptr<GlobalThreadPool> GlobalThreadPoolSPtr;

// Null until start-up level 3 and after shut-down.
extern GlobalThreadPoolSPtr gThreadPool;

} // namespace orvek

#endif
