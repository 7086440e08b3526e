#include "orvek/system/global_memory_manager.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/profiler/profiler.h"
#include "orvek/system/global_thread_pool.h"

#include <boost/date_time/posix_time/time_formatters.hpp>

namespace orvek {

GlobalMemoryManagerSPtr gMemoryManager;

GlobalMemoryManager::GlobalMemoryManager() : mem::MemoryManager(gThreadPool) {}

namespace {

qv::ECode init() {
    QV_TRY(glb::GlobalObjectManager::initializeSharedPointer(&gMemoryManager));
    return qv::ok;
}

qv::ECode uninit() {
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

[[maybe_unused]] const bool gInitCancel = glb::GlobalObjectManager::genericRegister(11, &init, &uninit);

} // namespace orvek
