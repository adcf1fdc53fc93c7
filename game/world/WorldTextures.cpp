// Textures of the gameplay world, drawn in code: facades with windows, grass and
// asphalt grain, corrugated steel, the helipad marking and foam on the water. Materials tint them with
// their colour, so one facade serves every building colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/core/Assets.h"

namespace game {

namespace {

struct Rgb {
    float r, g, b;
    float a = 1;
};

std::shared_ptr<tc::Texture> paint(int size, const std::function<Rgb(int, int)>& at) {
    auto t = std::make_shared<tc::Texture>();
    t->width = t->height = size;
    t->pixels.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb c = at(x, y);
            uint8_t* p = &t->pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255);
            p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255);
            p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255);
            p[3] = uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255);
        }
    return t;
}

// Cheap repeatable grain in 0..1.
float grain(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

Rgb grey(float v) { return {v, v, v}; }

// One window bay: wall around a window with a sill; the glass reflects a little sky.
Rgb facade(int x, int y) {
    const int n = 64;
    bool window = x >= 10 && x < n - 10 && y >= 14 && y < n - 16;
    if (window) {
        bool frame = x == 10 || x == n - 11 || y == 14 || y == n - 17 || x == n / 2;
        if (frame) return grey(0.85f);
        float sky = 0.25f + 0.35f * float(y - 14) / float(n - 30);
        return {sky * 0.55f, sky * 0.7f, sky * 0.9f};
    }
    if (y >= n - 16 && y < n - 13 && x >= 8 && x < n - 8) return grey(0.7f);  // sill
    return grey(0.93f + 0.07f * grain(x, y, 1));
}

// Office glass: a curtain wall of tinted panes with thin mullions.
Rgb curtain(int x, int y) {
    if (x < 2 || y < 3) return grey(0.8f);
    float sky = 0.35f + 0.4f * float(y) / 64.0f;
    return {sky * 0.6f, sky * 0.8f, sky};
}

Rgb grass(int x, int y) {
    float g = grain(x, y, 7), h = grain(x / 4, y / 4, 9);
    float v = 0.82f + 0.12f * g + 0.08f * h;
    return grey(v);
}

Rgb asphalt(int x, int y) {
    float g = grain(x, y, 3);
    return grey(0.8f + 0.2f * g * g);
}

Rgb corrugated(int x, int /*y*/) {
    float s = 0.5f + 0.5f * std::cos(float(x) * 2.0f * 3.14159265f / 8.0f);
    return grey(0.72f + 0.28f * s);
}

// Foam on the water: white flecks, thick at the shore (v = 0) and thinning out to
// sea (v = 1); repeats along u.
Rgb foam(int x, int y) {
    const float v = float(y) / 63.0f;
    // Flecks from grain on a coarse grid blended with a finer one.
    float coarse = grain(x / 4, y / 3, 11), fine = grain(x, y, 13);
    float fleck = std::clamp((0.55f * coarse + 0.45f * fine - 0.35f) * 2.2f, 0.0f, 1.0f);
    float band = (1 - v) * (1 - v);
    return {1, 1, 1, std::clamp(band * (0.35f + 0.65f * fleck) + (v < 0.12f ? 0.5f : 0.0f), 0.0f, 1.0f)};
}

// A circle with an H, dark concrete around it.
Rgb helipad(int x, int y) {
    const float c = 63.5f;
    float dx = float(x) - c, dy = float(y) - c, r = std::sqrt(dx * dx + dy * dy);
    bool ring = r > 46 && r < 52;
    bool h = (std::fabs(dx) > 16 && std::fabs(dx) < 24 && std::fabs(dy) < 28) || (std::fabs(dx) <= 16 && std::fabs(dy) < 4);
    if (ring) return {0.95f, 0.78f, 0.15f};
    if (h) return grey(0.96f);
    return grey(0.42f + 0.05f * grain(x, y, 5));
}

std::shared_ptr<tc::Texture> make(const std::string& name) {
    std::shared_ptr<tc::Texture> t;
    if (name == "world_facade") t = paint(64, facade);
    else if (name == "world_curtain") t = paint(64, curtain);
    else if (name == "world_grass") t = paint(64, grass);
    else if (name == "world_asphalt") t = paint(64, asphalt);
    else if (name == "world_corrugated") t = paint(32, corrugated);
    else if (name == "world_helipad") t = paint(128, helipad);
    else if (name == "world_foam") t = paint(64, foam);
    if (t) t->name = name;
    return t;
}

[[maybe_unused]] const bool kInstalled = [] {
    tc::Assets::addMaker(tc::Texture::kKind, [](const std::string& n) -> std::shared_ptr<tc::Asset> { return make(n); });
    return true;
}();

}  // namespace

}  // namespace game
