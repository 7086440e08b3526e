#ifndef DOVETEL_ORVEK_SYSTEM_GLOBAL_MEMORY_MANAGER_H
#define DOVETEL_ORVEK_SYSTEM_GLOBAL_MEMORY_MANAGER_H

// The engine's deferred-release service on the engine pool, made at start-up
// level 11 and finished first at shut-down.

#include "core/memory/memory_manager.h"

namespace orvek {

class GlobalMemoryManager : public mem::MemoryManager {
public:
    // Runs its releases on gThreadPool, which must exist.
    GlobalMemoryManager();
};

typedef boost::shared_ptr<GlobalMemoryManager> GlobalMemoryManagerSPtr;

// Null until start-up level 11 and after shut-down.
extern GlobalMemoryManagerSPtr gMemoryManager;

// Hands the caller's reference to the manager: released with its next
// batch, or at shut-down, where only memory profiling has it released
// instead of left to the end of the process. Without a manager it goes here.
void releaseLater(const boost::shared_ptr<void>& object);

} // namespace orvek

#endif
