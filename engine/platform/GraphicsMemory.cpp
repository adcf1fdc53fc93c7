/*
 * Finds the graphics memory size in two steps: queryDriverMemory asks the current GL context for
 * raw kilobyte figures, and graphicsMemoryFromDriver, which makes no GL calls, turns them into one
 * megabyte figure.
 */
#include "engine/platform/GraphicsMemory.h"

#include <SDL.h>

#include "engine/render/GlApi.h"

namespace tc {
namespace {

constexpr GLenum kNvxDedicatedKb = 0x9047;    // GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
constexpr GLenum kAtiTextureFreeKb = 0x87FC;  // TEXTURE_FREE_MEMORY_ATI

std::optional<int> toMB(const std::optional<int>& kb) {
    // Division rounds down: 1536 KB gives 1, while 1023 KB would give 0 and is refused here.
    if (!kb || *kb < 1024) return std::nullopt;
    return *kb / 1024;
}

// One integer query; nothing when the driver raised an error for it.
std::optional<int> readKb(GLenum what) {
    // Drains errors left by earlier GL calls, which the check after the query would otherwise take
    // for its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint values[4] = {0, 0, 0, 0};  // the ATI query writes four values
    glGetIntegerv(what, values);
    if (glGetError() != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
        return std::nullopt;
    }
    return values[0];
}

}  // namespace

std::optional<int> graphicsMemoryFromDriver(const DriverMemoryReport& r) {
    // An NVX figure that toMB refuses still lets the ATI one be tried.
    if (r.hasNvx)
        if (auto mb = toMB(r.nvxDedicatedKb)) return mb;
    if (r.hasAti)
        if (auto mb = toMB(r.atiTextureFreeKb)) return mb;
    return std::nullopt;
}

DriverMemoryReport queryDriverMemory() {
    DriverMemoryReport r;
    if (!SDL_GL_GetCurrentContext()) return r;
    r.hasNvx = epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
    r.hasAti = epoxy_has_gl_extension("GL_ATI_meminfo");
    if (r.hasNvx) r.nvxDedicatedKb = readKb(kNvxDedicatedKb);
    if (r.hasAti) r.atiTextureFreeKb = readKb(kAtiTextureFreeKb);
    return r;
}

}  // namespace tc
