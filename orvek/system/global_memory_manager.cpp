/*
 * Holds the global memory manager and lets callers give up an object in a queued task instead of
 * on their own thread. Start and finish functions registered with the global object manager create
 * and tear it down; the constructor passes on gThreadPool as it stands at that moment.
 */
#include "orvek/system/global_memory_manager.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/profiler/profiler.h"
#include "orvek/system/global_thread_pool.h"

#include <boost/date_time/posix_time/time_formatters.hpp>

namespace orvek {

GlobalMemoryManagerSPtr gMemoryManager;

GlobalMemoryManager::GlobalMemoryManager() : mem::MemoryManager(gThreadPool) {}

void releaseLater(const boost::shared_ptr<void>& object) {
    const GlobalMemoryManagerSPtr manager = gMemoryManager;
    if (!manager || manager->isCanceled() || !object)
        return;
    // The heap copy keeps the object alive until the task deletes it; copying the lambda copies
    // just a pointer and adds no owner.
    boost::shared_ptr<void>* const held = new boost::shared_ptr<void>(object);
    manager->queue([held](const mem::MemoryManagerSPtr&) { delete held; });
}

namespace {

qv::ECode startMemoryManager() {
    QV_TRY(glb::GlobalObjectManager::initializeSharedPointer(&gMemoryManager));
    return qv::ok;
}

qv::ECode finishMemoryManager() {
    prf::Profiler profiler;
    {
        prf::Scope scope = profiler.start();
        if (gMemoryManager)
            gMemoryManager->finish();
    }
    LGR_LOG(lgr::Info) << "memory manager finish time: "
                       << boost::posix_time::to_simple_string(profiler.elapsed());
    if (gThreadPool)
        gThreadPool->finish();
    gMemoryManager.reset();
    return qv::ok;
}

} // namespace

[[maybe_unused]] const bool gInitCancel = glb::GlobalObjectManager::genericRegister(
    11, &startMemoryManager, &finishMemoryManager);

} // namespace orvek
