#ifndef DOVETEL_CORE_MEMORY_MEMORY_MANAGER_H
#define DOVETEL_CORE_MEMORY_MEMORY_MANAGER_H

// Deferred, batched release of large structures on a thread pool.

#include "core/profiler/profiler.h"
#include "core/thread_pool/thread_pool.h"

#include <boost/function.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <deque>

namespace mem {

class MemoryManager;
typedef boost::shared_ptr<MemoryManager> MemoryManagerSPtr;

// Frees one structure. A release that frees piece by piece checks
// isCanceled() of a non-empty manager between pieces.
typedef boost::function1<void, MemoryManagerSPtr> ReleaseFunction;

extern const MemoryManagerSPtr nullMemoryManager;

class MemoryManager : public boost::enable_shared_from_this<MemoryManager> {
public:
    // Pending releases: at this count a release runs at once on the caller.
    static constexpr std::size_t kRunAtOnce = 64;
    // Above this count a queued release starts a batch.
    static constexpr std::size_t kStartBatch = 16;
    // A batch starts a side batch above keep + kSideBatchTrigger, which works
    // down to keep + kSideBatchKeep.
    static constexpr std::size_t kSideBatchTrigger = 32;
    static constexpr std::size_t kSideBatchKeep = 16;

    explicit MemoryManager(tpool::ThreadPoolSPtr pool);
    ~MemoryManager();

    void queue(const ReleaseFunction& release);
    // A batch: runs pending releases, oldest first, until keep or fewer remain.
    [[nodiscard]] qv::ECode free(unsigned long keep);
    void cancel();
    // Runs every pending release and waits for the running batches.
    void drain();
    void finish();
    bool isCanceled() const { return canceled.load(); }

    std::size_t pendingCount() const;

private:
    void waitForBatches();

    tpool::ThreadPoolSPtr pool;
    boost::recursive_mutex batchMutex;
    tpool::Future batchFuture;
    std::atomic<bool> canceled{false};
    mutable boost::mutex queueMutex;
    std::deque<ReleaseFunction> pending;
    prf::Profiler deletionTime;
};

} // namespace mem

#endif
