// Draws the game's icon (a car-carrier truck on a road under a sky, on a rounded
// square) at the sizes asked for, into the hicolor theme's layout:
//   makeicons OUTDIR SIZE...   ->   OUTDIR/<S>x<S>/apps/transport-cadet.png
// Each pixel is the mean of 8 x 8 samples, so the small sizes stay smooth.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Screenshot.h"

namespace {

struct Rgba {
    float r, g, b, a;
};

bool inRoundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool inCircle(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// The icon at one point of the unit square, y down.
Rgba sample(float x, float y) {
    if (!inRoundedBox(x, y, 0.02f, 0.02f, 0.98f, 0.98f, 0.18f)) return {0, 0, 0, 0};
    // Sky: light at the horizon, deeper above.
    float t = std::clamp(y / 0.7f, 0.0f, 1.0f);
    Rgba c{0.16f + 0.45f * t, 0.45f + 0.35f * t, 0.86f + 0.08f * t, 1};
    if (inCircle(x, y, 0.78f, 0.22f, 0.09f)) c = {1.0f, 0.86f, 0.35f, 1};  // sun
    if (y > 0.70f) c = {0.30f, 0.62f, 0.32f, 1};                           // verge
    if (y > 0.74f && y < 0.92f) c = {0.22f, 0.23f, 0.26f, 1};              // road
    if (y > 0.82f && y < 0.84f && std::fmod(x + 0.02f, 0.16f) < 0.09f) c = {0.95f, 0.95f, 0.9f, 1};
    // The truck: a trailer with a car on it, the cab in front, six wheels.
    if (inRoundedBox(x, y, 0.10f, 0.52f, 0.62f, 0.70f, 0.02f)) c = {0.93f, 0.93f, 0.95f, 1};
    if (inRoundedBox(x, y, 0.10f, 0.66f, 0.62f, 0.71f, 0.01f)) c = {0.55f, 0.57f, 0.62f, 1};
    if (inRoundedBox(x, y, 0.16f, 0.42f, 0.50f, 0.52f, 0.04f)) c = {0.86f, 0.18f, 0.20f, 1};  // the car carried
    if (inRoundedBox(x, y, 0.24f, 0.36f, 0.42f, 0.46f, 0.04f)) c = {0.86f, 0.18f, 0.20f, 1};
    if (inRoundedBox(x, y, 0.27f, 0.38f, 0.40f, 0.44f, 0.02f)) c = {0.70f, 0.86f, 0.96f, 1};
    if (inRoundedBox(x, y, 0.64f, 0.44f, 0.88f, 0.71f, 0.05f)) c = {0.98f, 0.55f, 0.10f, 1};  // cab
    if (inRoundedBox(x, y, 0.72f, 0.48f, 0.85f, 0.58f, 0.02f)) c = {0.70f, 0.86f, 0.96f, 1};  // window
    for (float wx : {0.20f, 0.32f, 0.52f, 0.78f}) {
        if (inCircle(x, y, wx, 0.73f, 0.065f)) c = {0.08f, 0.08f, 0.09f, 1};
        if (inCircle(x, y, wx, 0.73f, 0.028f)) c = {0.72f, 0.73f, 0.76f, 1};
    }
    return c;
}

std::vector<uint8_t> draw(int size) {
    constexpr int kSub = 8;
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
    for (int py = 0; py < size; ++py)
        for (int pxl = 0; pxl < size; ++pxl) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    Rgba s = sample((float(pxl) + (float(sx) + 0.5f) / kSub) / float(size),
                                    (float(py) + (float(sy) + 0.5f) / kSub) / float(size));
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            uint8_t* o = &px[(size_t(py) * size_t(size) + size_t(pxl)) * 4];
            auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            o[0] = a > 0 ? byte(r / a) : 0;
            o[1] = a > 0 ? byte(g / a) : 0;
            o[2] = a > 0 ? byte(b / a) : 0;
            o[3] = byte(a / (kSub * kSub));
        }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: makeicons OUTDIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 2; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "makeicons: a size from 8 to 1024, not %s\n", argv[i]);
            return 2;
        }
        const std::string s = std::to_string(size);
        const auto dir = out / (s + "x" + s) / "apps";
        std::filesystem::create_directories(dir);
        std::string error;
        if (!tc::Screenshot::writePng((dir / "transport-cadet.png").string(), size, size, draw(size), error)) {
            std::fprintf(stderr, "makeicons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
