#pragma once
// The C library's heap settings for a process that draws with a software rasteriser,
// and huge pages for the heap of a large world.
#include <cstddef>

namespace tc {

// A software rasteriser fills and frees several megabytes of bins every frame. By
// default the C library hands freed memory at the top of the heap back to the system
// and serves large blocks with fresh mappings, so every frame pays again for the
// pages to be faulted in and zeroed (a third of the calling thread's time in Level1).
// This keeps up to kRetainedHeapBytes of freed heap for reuse and serves blocks below
// kMappedBlockBytes from the heap. Returns false where the C library has no such
// settings (nothing is changed then).
constexpr int kRetainedHeapBytes = 64 << 20;
constexpr int kMappedBlockBytes = 32 << 20;
bool retainFreedHeap();

// A large world (a thousand traffic cars) walks ten megabytes of objects each frame,
// thousands of small pages, more than the processor keeps address translations for.
// Asks the system to back the heap with huge pages where it offers them on request,
// and to merge the pages already there. Cheap when the heap has not grown by a huge
// page since the last call (the engine calls it after every frame). Returns the bytes
// newly advised: 0 when nothing grew or the system has no such pages.
constexpr size_t kHugePageBytes = size_t(2) << 20;
size_t keepHeapOnHugePages();

}  // namespace tc
