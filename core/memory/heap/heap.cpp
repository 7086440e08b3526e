#include "core/memory/heap/heap.h"

#if !defined(DOVETEL_MIMALLOC) && defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef DOVETEL_MIMALLOC
#include <mimalloc.h>

#include <cstddef>
#include <new>
#endif

namespace mem {

void configureHeap() {
#if !defined(DOVETEL_MIMALLOC) && defined(__GLIBC__)
    // A merge of large inputs grows the heap by millions of small objects:
    // grow it in large steps, each one system call, instead of page by page.
    // The heaps of the pool threads grow by the pad only when they are made,
    // and then page by page up to their 64 MiB: a pad of that size makes
    // each of them usable at once. Untouched pages cost no memory.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

const char* heapName() {
#ifdef DOVETEL_MIMALLOC
    return "mimalloc";
#else
    return "system";
#endif
}

} // namespace mem

#ifdef DOVETEL_MIMALLOC
// The library's own operator new aborts the process when memory runs out
// (it cannot see a new-handler); these throw std::bad_alloc instead, as the
// language requires, so that an exhausted heap is a failure the program
// reports. The library's operator delete frees what they allocate.
namespace {

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    for (;;) {
        void* block = alignment ? mi_malloc_aligned(size, alignment) : mi_malloc(size);
        if (block)
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
#endif
