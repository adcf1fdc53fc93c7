// The heap settings kept for a software rasteriser: freed memory stays with the process
// for the next frame's bins instead of going back to the system and being faulted in
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <unistd.h>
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

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The mode the system is in for huge pages ("always [madvise] never"), or "".
std::string hugePageMode() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(f, text);
    auto a = text.find('['), b = text.find(']');
    return a == std::string::npos || b == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
}

// Whether the mapping holding addr carries the huge-page advice ("hg" in its flags).
bool advisedHuge(uintptr_t addr) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long a = 0, b = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &a, &b) == 2 && line.find(':') > line.find(' ')) {
            inside = addr >= a && addr < b;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}
#endif

TEST(HeapTuning, AGrownHeapIsAdvisedHugePagesOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
#elif defined(__linux__)
    const std::string mode = hugePageMode();
    if (mode != "madvise" && mode != "always") {
        EXPECT_EQ(tc::keepHeapOnHugePages(), 0u);
        GTEST_SKIP() << "this system offers no huge pages on request (mode '" << mode << "')";
    }
    tc::keepHeapOnHugePages();  // whatever the tests before left
    // Small blocks come from the heap: enough of them (after any free space the tests
    // before left in it) grow it by several huge pages.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    std::vector<std::unique_ptr<char[]>> blocks;
    uintptr_t after = before;
    for (int i = 0; i < 256 * 1024 && after - before < 8 * tc::kHugePageBytes; ++i) {
        blocks.emplace_back(new char[1000]);
        blocks.back()[0] = char(i);
        after = reinterpret_cast<uintptr_t>(sbrk(0));
    }
    // A C library that could not move the break serves the heap from mappings instead,
    // which this advice does not cover.
    if (after - before < 8 * tc::kHugePageBytes) GTEST_SKIP() << "the heap did not grow by moving the break";
    const size_t advised = tc::keepHeapOnHugePages();
    EXPECT_GE(advised, 4 * tc::kHugePageBytes);
    EXPECT_EQ(advised % tc::kHugePageBytes, 0u);
    // The advice sits on the memory the blocks are in.
    EXPECT_TRUE(advisedHuge(reinterpret_cast<uintptr_t>(blocks.back().get()) - 4 * tc::kHugePageBytes));
    // Nothing grew since: nothing more to do.
    EXPECT_EQ(tc::keepHeapOnHugePages(), 0u);
#else
    EXPECT_EQ(tc::keepHeapOnHugePages(), 0u);
#endif
}

}  // namespace
