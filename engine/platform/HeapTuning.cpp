#include "engine/platform/HeapTuning.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tc {

bool retainFreedHeap() {
#if defined(__GLIBC__)
    // Setting either value also stops the library from moving the mapping threshold
    // on its own as blocks are freed.
    return mallopt(M_TRIM_THRESHOLD, kRetainedHeapBytes) == 1 && mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes) == 1;
#else
    return false;
#endif
}

#if defined(__linux__)
namespace {

// Where the heap begins, from the process's own map (0 when it cannot be read).
uintptr_t heapStart() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return 0;
    char line[512];
    uintptr_t start = 0;
    while (std::fgets(line, sizeof line, maps)) {
        if (!std::strstr(line, "[heap]")) continue;
        unsigned long a = 0, b = 0;
        if (std::sscanf(line, "%lx-%lx", &a, &b) == 2) start = uintptr_t(a);
        break;
    }
    std::fclose(maps);
    return start;
}

bool hugePagesOnRequest() {
    FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char text[128] = {};
    bool ok = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    // "always [madvise] never": the bracket marks the mode in force.
    return ok && (std::strstr(text, "[madvise]") || std::strstr(text, "[always]"));
}

}  // namespace
#endif

size_t keepHeapOnHugePages() {
#if defined(__linux__)
    constexpr uintptr_t kMask = ~(uintptr_t(kHugePageBytes) - 1);
    // The first huge page of the heap, and then the end of the part advised so far;
    // 0 where the system has no such pages or the heap cannot be found.
    static uintptr_t advisedTo = [] {
        uintptr_t start = hugePagesOnRequest() ? heapStart() : 0;
        return start ? (start + kHugePageBytes - 1) & kMask : 0;
    }();
    if (!advisedTo) return 0;
    uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & kMask;
    if (end < advisedTo + kHugePageBytes) return 0;
    void* from = reinterpret_cast<void*>(advisedTo);
    size_t bytes = end - advisedTo;
    if (madvise(from, bytes, MADV_HUGEPAGE) != 0) return 0;
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
    // Merges the pages already in use now rather than when the system gets to it.
    // Older systems do not know the request; the advice above still holds there.
    (void)madvise(from, bytes, MADV_COLLAPSE);
    advisedTo = end;
    return bytes;
#else
    return 0;
#endif
}

}  // namespace tc
