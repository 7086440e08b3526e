/*
 * Holds paths in a fixed table that ordinary code changes while a signal handler may read it. Both
 * sides meet in the atomic state of a slot: fill claims a free slot, copies the path and publishes
 * it, and the handler skips whatever is not published. Files go before the folder, since rmdir
 * needs it empty.
 */
#include "core/primitive/system/signal_removal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace primitive {

namespace {

const int kSlots = 32;
const std::size_t kPathBytes = 4096;
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

// The handler reads a path only while its slot is ready.
struct Slot {
    std::atomic<int> state;
    char path[kPathBytes];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free state");

// Static storage starts zeroed and kFree is 0, so the slots begin free.
Slot gSlots[kSlots];
Slot gFolder;

bool fill(Slot& slot, const std::string& path) {
    // The terminating null needs a byte too, so 4095 characters fit and 4096 are refused.
    if (path.empty() || path.size() >= kPathBytes || path.find('\0') != std::string::npos)
        return false;
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling))
        return false;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // Published last: a signal during the copy finds kFilling and skips the half-written path.
    slot.state.store(kReady);
    return true;
}

void onSignal(int signalNumber) {
    const int saved = errno;
    for (Slot& slot : gSlots)
        if (slot.state.load() == kReady)
            ::unlink(slot.path);
    if (gFolder.state.load() == kReady)
        ::rmdir(gFolder.path);
    // The signal stays blocked until the handler returns, then ends the
    // process as if no handler had been there.
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
    errno = saved;
}

} // namespace

void removeOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signalNumber : kSignals) {
            struct sigaction old;
            if (::sigaction(signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
                continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = &onSignal;
            // Holds back other signals while the handler runs, so a second one cannot interrupt
            // the removal.
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signalNumber, &action, nullptr);
        }
    });
}

int enterForRemoval(const std::string& path) {
    for (int i = 0; i < kSlots; ++i)
        if (fill(gSlots[i], path))
            return i;
    return -1;
}

void dropFromRemoval(int slot) {
    if (slot >= 0 && slot < kSlots)
        gSlots[slot].state.store(kFree);
}

void setFolderForRemoval(const std::string& path) {
    // fill claims only a free slot, so the old entry goes first; a refused path leaves no folder
    // entered.
    gFolder.state.store(kFree);
    fill(gFolder, path);
}

} // namespace primitive
