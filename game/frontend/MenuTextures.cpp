// Textures of the menu, drawn in code: the padlock on a locked mission's button.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/core/Assets.h"

namespace game {

namespace {

struct Rgba {
    float r, g, b, a;
};

// Coverage of a shape edge at signed distance d (negative inside), one pixel wide.
float inside(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Distance to a rectangle of half size (hx, hy) with corner radius r, centred at 0.
float roundedBox(float x, float y, float hx, float hy, float r) {
    float qx = std::fabs(x) - (hx - r), qy = std::fabs(y) - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A padlock, gold on clear: the shackle (a half ring) over the body with a keyhole,
// all in one image so that hiding the image hides the whole lock.
std::shared_ptr<tc::Texture> padlock() {
    const int n = 64;
    auto t = std::make_shared<tc::Texture>();
    t->width = t->height = n;
    t->pixels.assign(size_t(n) * n * 4, 0);
    const Rgba shackle{0.85f, 0.71f, 0.29f, 1}, body{0.90f, 0.76f, 0.35f, 1}, hole{0.35f, 0.29f, 0.11f, 1};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centre, y up, origin at the middle.
            float px = x + 0.5f - n / 2.0f, py = n / 2.0f - (y + 0.5f);
            Rgba c{0, 0, 0, 0};
            auto over = [&](const Rgba& s, float cover) {
                if (cover <= 0) return;
                float a = s.a * cover;
                c.r = s.r * a + c.r * (1 - a);
                c.g = s.g * a + c.g * (1 - a);
                c.b = s.b * a + c.b * (1 - a);
                c.a = a + c.a * (1 - a);
            };
            // Shackle: a ring of radius 13, 5 px thick, upper half and its legs.
            float sy = py - 8;
            float ring = sy > 0 ? std::fabs(std::sqrt(px * px + sy * sy) - 13) - 2.5f
                                : std::fabs(std::fabs(px) - 13) - 2.5f;
            if (sy > -8) over(shackle, inside(ring));
            // Body: a rounded box over the lower half.
            over(body, inside(roundedBox(px, py + 10, 21, 15, 4)));
            // Keyhole: a round top and a slot.
            float kd = std::min(std::sqrt(px * px + (py + 6) * (py + 6)) - 4.0f,
                                roundedBox(px, py + 13, 1.8f, 6, 1));
            over(hole, inside(kd));
            uint8_t* p = &t->pixels[(size_t(y) * n + size_t(x)) * 4];
            float a = std::max(c.a, 1e-6f);
            p[0] = uint8_t(std::clamp(c.r / a, 0.0f, 1.0f) * 255);
            p[1] = uint8_t(std::clamp(c.g / a, 0.0f, 1.0f) * 255);
            p[2] = uint8_t(std::clamp(c.b / a, 0.0f, 1.0f) * 255);
            p[3] = uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255);
        }
    return t;
}

std::shared_ptr<tc::Texture> make(const std::string& name) {
    std::shared_ptr<tc::Texture> t;
    if (name == "ui_padlock") t = padlock();
    if (t) t->name = name;
    return t;
}

[[maybe_unused]] const bool kInstalled = [] {
    tc::Assets::addMaker(tc::Texture::kKind, [](const std::string& n) -> std::shared_ptr<tc::Asset> { return make(n); });
    return true;
}();

}  // namespace

}  // namespace game
