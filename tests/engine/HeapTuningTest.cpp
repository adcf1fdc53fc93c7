// The heap settings kept for a software rasteriser: freed memory stays with the process
// for the next frame's bins instead of going back to the system and being faulted in
// again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// What one allocation of `bytes` and its release do to the C library's counts: whether
// it came from a mapping of its own, and whether the heap shrank when it was freed.
struct HeapEffect {
    bool mapped = false;
    bool returned = false;
};

HeapEffect allocateAndFree(size_t bytes) {
    struct mallinfo2 before = mallinfo2();
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i += 4096) block[i] = char(i);  // touch every page
    struct mallinfo2 held = mallinfo2();
    std::free(const_cast<char*>(block));
    struct mallinfo2 after = mallinfo2();
    HeapEffect e;
    e.mapped = held.hblkhd >= before.hblkhd + bytes;
    e.returned = held.arena > after.arena;
    return e;
}
#endif

TEST(HeapTuning, FreedBlocksStayInTheHeapOnceRetained) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap and has no such settings";
#elif defined(__GLIBC__)
    // Far above the library's own mapping threshold, which it raises only after a
    // mapped block this large has been freed.
    constexpr size_t kBlock = 24 << 20;
    ASSERT_TRUE(tc::retainFreedHeap());
    const HeapEffect e = allocateAndFree(kBlock);
    EXPECT_FALSE(e.mapped) << "a block under the retained mapping threshold comes from the heap";
    EXPECT_FALSE(e.returned) << "freeing it keeps the heap's pages for the next one";
#else
    EXPECT_FALSE(tc::retainFreedHeap()) << "without the GNU C library nothing is changed";
#endif
}

}  // namespace
