#include "core/memory/memory_manager.h"

#include "core/logger/logger.h"
#include "core/memory/memory_configuration.h"

#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>

namespace mem {

const MemoryManagerSPtr nullMemoryManager;

namespace {

bool profiling() { return gMemoryConfig && gMemoryConfig->profiling; }

} // namespace

// No batch until the queue asks for one: an empty batch future counts as
// ended, so a run that frees nothing starts no thread for the manager.
MemoryManager::MemoryManager(tpool::ThreadPoolSPtr pool) : pool(std::move(pool)) {}

MemoryManager::~MemoryManager() {
    finish();
    LGR_LOG(lgr::Info) << "memory deletion time: "
                       << boost::posix_time::to_simple_string(deletionTime.elapsed());
}

void MemoryManager::queue(const ReleaseFunction& release) {
    std::size_t count;
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        count = pending.size();
        if (count >= kRunAtOnce || isCanceled()) {
            lock.unlock();
            if (isCanceled() && !profiling())
                return;
            release(nullMemoryManager);
            return;
        }
        pending.push_back(release);
    }
    if (count > kStartBatch) {
        boost::unique_lock<boost::recursive_mutex> lock(batchMutex);
        if (!batchFuture.valid() || batchFuture.is_ready())
            batchFuture = pool->schedule(boost::bind(&MemoryManager::free, shared_from_this(), 0ul));
    }
}

qv::ECode MemoryManager::free(unsigned long keep) {
    tpool::Future sideBatch;
    bool startedSide = false;
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        prf::Scope scope = deletionTime.start();
        while (!isCanceled() && pending.size() > keep) {
            if (!startedSide && pending.size() > keep + kSideBatchTrigger) {
                sideBatch = pool->schedule(
                    boost::bind(&MemoryManager::free, shared_from_this(), keep + kSideBatchKeep));
                startedSide = true;
            }
            ReleaseFunction release = pending.front();
            pending.pop_front();
            lock.unlock();
            release(shared_from_this());
            lock.lock();
            release.clear();
        }
        // The scope closes here, while the queue lock still serialises the profiler.
    }
    if (startedSide)
        sideBatch.wait();
    return qv::ok;
}

void MemoryManager::cancel() {
    canceled.store(true);
    std::deque<ReleaseFunction> dropped;
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        dropped.swap(pending);
    }
    // With profiling everything is freed: a release queued after the last
    // drain (a pool task letting go of its objects late) runs here, as one
    // queued after the cancel does.
    if (profiling())
        for (const ReleaseFunction& release : dropped)
            release(nullMemoryManager);
    dropped.clear();
    waitForBatches();
}

void MemoryManager::drain() {
    do {
        (void)free(0);
        waitForBatches();
    } while (!isCanceled() && pendingCount() > 0);
}

// Waits without the batch lock: a running batch may free objects that queue
// more releases, and queue() takes that lock.
void MemoryManager::waitForBatches() {
    for (;;) {
        tpool::Future running;
        {
            boost::unique_lock<boost::recursive_mutex> lock(batchMutex);
            if (!batchFuture.valid())
                return;
            running = boost::move(batchFuture);
        }
        tpool::waitUntilReady(running);
    }
}

void MemoryManager::finish() {
    // A batch still running would stop half way through a tree once the
    // manager is canceled: let it end first.
    if (profiling() && !isCanceled())
        drain();
    cancel();
}

std::size_t MemoryManager::pendingCount() const {
    boost::unique_lock<boost::mutex> lock(queueMutex);
    return pending.size();
}

} // namespace mem
