/*
 * Registers the pool with the global object manager at level 3; at shut-down finishThreadPool
 * finishes it before clearing gThreadPool, so the pointer stays valid while the pool finishes, and
 * a null pool is skipped.
 */
#include "orvek/system/global_thread_pool.h"

#include "core/global/global_object_manager.h"

namespace orvek {

GlobalThreadPoolSPtr gThreadPool;

GlobalThreadPool::GlobalThreadPool() : tpool::ThreadPool(2, 2) {}

GlobalThreadPool::GlobalThreadPool(int maxThreads, int minThreads) : tpool::ThreadPool(maxThreads, minThreads) {}

namespace {

qv::ECode finishThreadPool() {
    if (gThreadPool)
        gThreadPool->finish();
    gThreadPool.reset();
    return qv::ok;
}

[[maybe_unused]] const bool gRegistered = glb::GlobalObjectManager::genericPointerRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gThreadPool); }, &finishThreadPool);

} // namespace

} // namespace orvek
