#include "core/memory/heap/heap.h"

#if !defined(DOVETEL_MIMALLOC) && defined(__GLIBC__)
#include <malloc.h>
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
