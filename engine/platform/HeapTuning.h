#pragma once
// The C library's heap settings for a process that draws with a software rasteriser.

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

}  // namespace tc
