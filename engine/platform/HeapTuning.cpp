#include "engine/platform/HeapTuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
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

}  // namespace tc
