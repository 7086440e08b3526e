#ifndef DOVETEL_CORE_MEMORY_HEAP_H
#define DOVETEL_CORE_MEMORY_HEAP_H

// The heap the program runs on. Where mimalloc is linked (the module
// core_heap links it), it takes every allocation of the process, those of
// the libraries included; elsewhere the C library's heap is tuned here.
// Benchmarks link the same module, so that their floors run on that heap.

namespace mem {

// Call first thing in main: sets what the heap needs before it grows.
void configureHeap();

// The name of the allocator in use ("mimalloc" or "system").
const char* heapName();

} // namespace mem

#endif
