#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tc {

// Pixels of the bound framebuffer and PNG files made from them.
class Screenshot {
public:
    // RGBA8, top row first, of the bound read framebuffer.
    static std::vector<uint8_t> readPixels(int width, int height);
    // Writes the bound framebuffer as PNG; false with a message on failure.
    static bool save(const std::string& file, int width, int height, std::string& error);
    static bool writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba,
                         std::string& error);
};

}  // namespace tc
