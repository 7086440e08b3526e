#include "core/memory/heap/heap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace heap_test {

// Keeps the compiler from leaving out an allocation whose block is unused.
void* volatile gKept = nullptr;

// A request the heap cannot serve is std::bad_alloc for the program to
// report, never an end of the process, on whichever heap it runs.
TEST(Heap, ARequestTooLargeThrowsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on such a request";
#endif
    mem::configureHeap();
    // Past what any heap serves, whatever the machine's memory.
    volatile std::size_t tooLarge = std::size_t(-1) / 2 + 1;
    EXPECT_THROW(gKept = ::operator new(tooLarge), std::bad_alloc) << mem::heapName();
    EXPECT_THROW(gKept = ::operator new[](tooLarge), std::bad_alloc) << mem::heapName();
    EXPECT_THROW(gKept = ::operator new(tooLarge, std::align_val_t(64)), std::bad_alloc) << mem::heapName();
    EXPECT_THROW(gKept = ::operator new[](tooLarge, std::align_val_t(64)), std::bad_alloc) << mem::heapName();
    // The heap is as usable afterwards.
    char* small = new char[64];
    gKept = small;
    delete[] small;
}

} // namespace heap_test
