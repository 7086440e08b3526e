#ifndef DOVETEL_FUZZ_DEFERRED_RELEASE_H
#define DOVETEL_FUZZ_DEFERRED_RELEASE_H

// Runs the releases the engine deferred when the scope ends, so that one
// input's trees are freed before the next input: libFuzzer takes memory an
// input leaves behind for a leak and checks the whole heap each time.

#include "core/error/qverror.h"
#include "orvek/system/global_memory_manager.h"

namespace fuzz {

struct DeferredRelease {
    DeferredRelease() = default;
    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;
    ~DeferredRelease() {
        if (orvek::gMemoryManager && qv::isError(orvek::gMemoryManager->free(0)))
            qv::resetError();
    }
};

} // namespace fuzz

#endif
