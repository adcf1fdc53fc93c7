#pragma once
// How the graphics memory size is decided from what the driver reports. Kept apart
// from the GL calls so the decision can be checked for every kind of driver.
#include <optional>

namespace tc {

// What the driver answered. A value is present only when its extension is listed and
// the query raised no GL error.
struct DriverMemoryReport {
    bool hasNvx = false;                  // GL_NVX_gpu_memory_info
    std::optional<int> nvxDedicatedKb;    // GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
    bool hasAti = false;                  // GL_ATI_meminfo
    std::optional<int> atiTextureFreeKb;  // TEXTURE_FREE_MEMORY_ATI, first value (the free pool)
};

// The size in megabytes the driver tells, or nullopt when it tells nothing usable
// (neither extension, no value, zero, negative, or under a megabyte). The dedicated
// size of the NVX extension wins over the ATI free pool.
std::optional<int> graphicsMemoryFromDriver(const DriverMemoryReport& report);

// Asks the current GL context (glGetIntegerv for the extension it lists); clears the
// GL error a refused query leaves behind. An empty report without a context.
DriverMemoryReport queryDriverMemory();

}  // namespace tc
