/*
 * Captures the framebuffer as upright, opaque RGBA and writes it as PNG. save passes the result of
 * readPixels straight to writePng, which makes no GL calls and takes any RGBA buffer.
 */
#include "engine/platform/Screenshot.h"

#include <cstring>

#include "engine/render/GlApi.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tc {

std::vector<uint8_t> Screenshot::readPixels(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    // A zero width or height ends here, and writePng then reports the empty buffer as an error.
    if (px.empty()) return px;
    // Rows must be packed without gaps: at an alignment of 8, a 3-pixel row of 12 bytes would take
    // 16. The setting stays changed afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // OpenGL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in; with height 5, rows 0 and 4 then 1 and 3 trade places, and
    // row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + size_t(y) * row;
        uint8_t* b = px.data() + size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // The window is opaque whatever alpha the drawing left behind.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

bool Screenshot::writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba,
                          std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        error = "no pixels to write";
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

bool Screenshot::save(const std::string& file, int width, int height, std::string& error) {
    return writePng(file, width, height, readPixels(width, height), error);
}

}  // namespace tc
