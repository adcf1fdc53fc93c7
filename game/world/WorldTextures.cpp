// Textures of the gameplay world, drawn in code when a scene first asks for them:
// facades (plaster, brick, office glass, ground floors with doors, shop fronts),
// roofs, grass, sand, the road with its markings and wear, plain asphalt, paving,
// kerbs, concrete slabs, the quay's stone, corrugated steel, the helipad marking and
// foam on the water. Most are light greys that the materials tint with their colour,
// so one facade serves every building colour; the road and plain asphalt carry their
// own colour (their materials are white). The signs' lettering is one atlas in a
// small capital font of our own. The renderer mipmaps them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"
#include "engine/core/Assets.h"
#include "game/world/SignLettering.h"

namespace game {

namespace {

struct Rgb {
    float r, g, b;
    float a = 1;
};

// w x h pixels, top row first (the top of a wall, as the mesh reader flips v).
std::shared_ptr<tc::Texture> paint(int w, int h, const std::function<Rgb(int, int)>& at) {
    auto t = std::make_shared<tc::Texture>();
    t->width = w;
    t->height = h;
    t->pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = at(x, y);
            uint8_t* p = &t->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    return t;
}

std::shared_ptr<tc::Texture> paint(int size, const std::function<Rgb(int, int)>& at) { return paint(size, size, at); }

// Cheap repeatable grain in 0..1.
float grain(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth noise in 0..1 that wraps every `cells` lattice cells on both axes: (u, v)
// in 0..1 across the texture, so a texture made of it tiles without a seam.
float soft(float u, float v, int cells, uint32_t seed) {
    float x = u * float(cells), y = v * float(cells);
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return grain(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) + (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
}

Rgb grey(float v) { return {v, v, v}; }
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Rgb mixed(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a}; }

// ---- walls -------------------------------------------------------------------------------

// Glass of one window: the sky reflected, lighter toward the top, each pane a little
// different; `blind` (0..1) is how far down a pale blind is drawn.
Rgb glass(float fy, float tone, float blind) {
    if (fy < blind) return {0.86f - 0.1f * tone, 0.83f - 0.08f * tone, 0.76f};
    float sky = 0.22f + 0.3f * (1 - fy) + 0.12f * tone;
    return {sky * 0.55f, sky * 0.72f, sky * 0.92f};
}

// Two window bays by two floors of plastered wall (u 2 bays, v 2 floors): each window
// framed, with a sill, a lintel and a streak of weathering under the sill; the four
// windows differ in their blinds and reflections so the repeat is hard to see.
Rgb facade(int x, int y) {
    const int bay = 64, floor = 64;
    int bx = x / bay, by = y / floor, lx = x % bay, ly = y % floor;
    int cell = bx + 2 * by;
    const float tone[4] = {0.2f, 0.8f, 0.5f, 0.05f}, blind[4] = {0.0f, 0.45f, 0.15f, 0.7f};
    float wall = 0.88f + 0.06f * soft(float(x) / 128, float(y) / 128, 8, 21) + 0.05f * grain(x, y, 1);
    bool window = lx >= 14 && lx < bay - 14 && ly >= 12 && ly < floor - 20;
    if (window) {
        bool frame = lx < 16 || lx >= bay - 16 || ly < 14 || ly >= floor - 22 || std::abs(lx - bay / 2) < 1;
        if (frame) return grey(0.95f);
        return glass(float(ly - 14) / float(floor - 36), tone[cell], blind[cell]);
    }
    if (ly >= floor - 20 && ly < floor - 17 && lx >= 11 && lx < bay - 11) return grey(0.74f);  // sill
    if (ly >= 8 && ly < 12 && lx >= 12 && lx < bay - 12) return grey(0.8f);                      // lintel
    if (ly >= floor - 17 && lx >= 16 && lx < bay - 16)                                            // weathering
        wall *= 1 - 0.08f * (1 - float(ly - (floor - 17)) / 17.0f) * (0.6f + 0.4f * grain(lx, 0, 4));
    return grey(wall);
}

// Brick in running bond with white-framed windows, two bays by two floors.
Rgb brick(int x, int y) {
    const int bay = 64, floor = 64;
    int lx = x % bay, ly = y % floor, cell = x / bay + 2 * (y / floor);
    const float tone[4] = {0.6f, 0.1f, 0.35f, 0.9f}, blind[4] = {0.3f, 0.0f, 0.6f, 0.1f};
    if (lx >= 16 && lx < bay - 16 && ly >= 12 && ly < floor - 18) {
        if (lx < 18 || lx >= bay - 18 || ly < 14 || ly >= floor - 20 || std::abs(lx - bay / 2) < 1) return grey(0.97f);
        return glass(float(ly - 14) / float(floor - 34), tone[cell], blind[cell]);
    }
    if (ly >= floor - 18 && ly < floor - 15 && lx >= 13 && lx < bay - 13) return grey(0.85f);  // stone sill
    // Courses 4 px high (about 20 cm), bricks 10 px long, every other course shifted.
    int course = y / 4, off = (course % 2) * 5;
    if (y % 4 == 3 || (x + off) % 10 == 9) return grey(0.82f);  // mortar
    float b = 0.74f + 0.16f * grain((x + off) / 10, course, 31) + 0.06f * grain(x, y, 32);
    return {b, b * 0.93f, b * 0.9f};
}

// Office glass: a curtain wall of tinted panes with mullions and a spandrel band at
// each floor; two bays by two floors with different reflections.
Rgb curtain(int x, int y) {
    int lx = x % 32, ly = y % 32, cell = x / 32 + 2 * (y / 32);
    const float tone[4] = {0.1f, 0.55f, 0.85f, 0.3f};
    if (lx < 2 || ly < 2) return grey(0.78f);
    if (ly >= 25) return grey(0.55f + 0.05f * grain(x, y, 41));  // spandrel
    float sky = 0.3f + 0.35f * float(ly) / 25.0f + 0.15f * tone[cell] + 0.1f * float(lx) / 32.0f;
    return {sky * 0.6f, sky * 0.8f, sky};
}

// The ground floor of a block: a stone plinth, a panelled door in the first bay and
// a wide shop window in the second (u 2 bays, v the floor and the metre below).
Rgb groundFloor(int x, int y) {
    const int h = 64;  // 4.2 m: 0..13 px the top band, the door up to 2.3 m
    int lx = x % 64, bay = x / 64;
    float stone = 0.78f + 0.06f * grain(x / 6, y / 4, 51) + 0.05f * grain(x, y, 52);
    if (y % 16 == 15 || (x + (y / 16) * 11) % 22 == 21) stone *= 0.86f;  // joints of the stone courses
    if (y >= h - 16) return grey(stone * 0.85f);                         // the base, partly in the ground
    if (bay == 0 && lx >= 20 && lx < 44 && y >= 14) {
        if (lx < 22 || lx >= 42 || y < 16) return grey(0.3f);  // frame
        bool panel = (lx > 24 && lx < 31 && ((y > 19 && y < 32) || (y > 35 && y < 46))) ||
                     (lx > 32 && lx < 40 && ((y > 19 && y < 32) || (y > 35 && y < 46)));
        Rgb wood{0.42f, 0.27f, 0.16f};
        if (lx == 38 && y > 30 && y < 34) return {0.85f, 0.75f, 0.35f};  // handle
        return panel ? scale(wood, 0.85f) : wood;
    }
    if (bay == 1 && lx >= 6 && lx < 58 && y >= 16 && y < h - 18) {
        if (lx < 8 || lx >= 56 || y < 18 || y >= h - 20 || lx == 32) return grey(0.25f);
        return glass(float(y - 18) / float(h - 38), 0.4f + 0.3f * float(lx - 8) / 48.0f, 0.0f);
    }
    return grey(stone);
}

// Shop fronts: glazing with a door in the middle and a sign band above (u 2 bays).
Rgb shopFront(int x, int y) {
    int lx = x % 64;
    if (y < 12) {  // the sign band: lettering suggested by light blocks
        bool letters = y > 3 && y < 9 && lx > 10 && lx < 54 && (lx / 3) % 2 == 0 && grain(lx / 3, x / 64, 61) > 0.25f;
        return letters ? grey(0.95f) : Rgb{0.75f, 0.75f, 0.8f};
    }
    if (lx < 2 || lx >= 62 || y < 14 || y > 60) return grey(0.3f);
    if (lx >= 26 && lx < 38) return y < 16 ? grey(0.3f) : glass(float(y - 16) / 44.0f, 0.2f, 0) ;  // glazed door
    return glass(float(y - 14) / 46.0f, 0.3f + 0.5f * grain(x / 64, 0, 62), 0.0f);
}

// A front door: two panels, a glazed top, a handle.
Rgb door(int x, int y) {
    const int w = 32, h = 64;
    if (x < 2 || x >= w - 2 || y < 2) return grey(0.9f);
    if (y < 14) return glass(float(y) / 14.0f, 0.5f, 0);
    if (x >= 24 && x < 26 && y > 34 && y < 38) return {0.85f, 0.75f, 0.35f};
    bool panel = x > 6 && x < w - 6 && ((y > 17 && y < 36) || (y > 40 && y < h - 4));
    float v = 0.78f + 0.05f * grain(x, y, 71);
    return grey(panel ? v * 0.88f : v);
}

// ---- roofs -------------------------------------------------------------------------------

// A flat roof: gravel with bitumen seams every 2 m (8 m across the texture).
Rgb flatRoof(int x, int y) {
    float v = 0.75f + 0.12f * grain(x, y, 81) + 0.1f * soft(float(x) / 128, float(y) / 128, 6, 82);
    if (x % 32 == 0 || x % 32 == 1) v *= 0.7f;
    return grey(v);
}

// Clay tiles in rows (v down the slope), each tile a little different, the lower edge
// of each row shaded.
Rgb roofTiles(int x, int y) {
    int row = y / 10, off = (row % 2) * 8;
    int col = (x + off) / 16;
    float t = 0.82f + 0.14f * grain(col, row, 91) + 0.04f * grain(x, y, 92);
    int in = y % 10;
    if (in >= 8) t *= 0.7f;
    else t *= 0.9f + 0.1f * float(in) / 8.0f;
    if ((x + off) % 16 == 0) t *= 0.8f;
    return grey(t);
}

// ---- ground ------------------------------------------------------------------------------

Rgb grass(int x, int y) {
    float u = float(x) / 128, v = float(y) / 128;
    float patches = soft(u, v, 4, 7), clumps = soft(u, v, 16, 8);
    float blade = grain(x, y, 9);
    float light = 0.72f + 0.14f * clumps + 0.12f * blade + 0.06f * patches;
    // Drier, yellower patches among the green.
    float dry = std::clamp((patches - 0.55f) * 3.0f, 0.0f, 1.0f) * 0.6f;
    Rgb c = mixed(Rgb{0.92f, 1.0f, 0.86f}, Rgb{1.0f, 0.94f, 0.7f}, dry);
    return scale(c, light);
}

Rgb sand(int x, int y) {
    float u = float(x) / 128, v = float(y) / 128;
    // Ripples along a wandering line, fine grains and a few darker pebbles.
    float warp = soft(u, v, 4, 101) * 6.0f;
    float ripple = 0.5f + 0.5f * std::sin((u * 9 + v * 3) * 6.2831853f + warp);
    float g = grain(x, y, 102);
    float v0 = 0.86f + 0.06f * ripple + 0.08f * g + 0.04f * soft(u, v, 8, 103);
    if (grain(x / 2, y / 2, 104) > 0.985f) v0 *= 0.72f;
    return grey(v0);
}

Rgb asphalt(int x, int y) {
    float g = grain(x, y, 3);
    return grey(0.8f + 0.2f * g * g);
}

// Asphalt's own colour (the material draws it as it is): grain of the stones, soft
// patches, and a few dark cracks where `crackSeed` puts them.
Rgb asphaltBase(int x, int y, int w, int h, uint32_t seed) {
    float u = float(x) / float(w), v = float(y) / float(h);
    float g = grain(x, y, seed), stone = grain(x / 2, y / 2, seed + 1);
    float l = 0.25f + 0.035f * g + 0.03f * stone * stone + 0.035f * (soft(u, v, 4, seed + 2) - 0.5f);
    // Patches of newer, darker asphalt.
    if (soft(u, v, 3, seed + 3) > 0.74f) l *= 0.86f;
    // Cracks: thin lines where a warped noise crosses a level, only in a few places.
    float c = soft(u, v, 6, seed + 4) + 0.25f * soft(u, v, 19, seed + 5);
    if (std::abs(c - 0.62f) < 0.005f && soft(u, v, 3, seed + 6) > 0.62f) l *= 0.8f;
    return {l * 0.97f, l, l * 1.06f};
}

// A two-lane road, u along it (16 m across the texture's width), v across its 12 m:
// solid white edge lines, the double yellow centre line, the lanes' wheel paths
// polished a little lighter with a darker oily band between them, and paint worn
// thin where the wheels cross it.
constexpr int kRoadAlong = 256, kRoadAcross = 256;
constexpr float kRoadWidth = 12.0f;

Rgb road(int x, int y) {
    float m = (float(y) + 0.5f) / float(kRoadAcross) * kRoadWidth - kRoadWidth / 2;  // metres from the centre
    float u = float(x) / float(kRoadAlong);
    Rgb c = asphaltBase(x, y, kRoadAlong, kRoadAcross, 111);
    float lane = std::abs(m) - kRoadWidth / 4;  // metres from the lane's centre
    float wheels = std::exp(-std::pow((std::abs(lane) - 0.85f) / 0.35f, 2.0f));
    float oil = std::exp(-std::pow(lane / 0.4f, 2.0f)) * (0.6f + 0.4f * soft(u, 0.3f, 8, 112));
    c = scale(c, 1 + 0.1f * wheels - 0.12f * oil);
    // Dirt gathers along the kerbs.
    float edge = kRoadWidth / 2 - std::abs(m);
    if (edge < 0.3f) c = scale(c, 0.9f + 0.1f * edge / 0.3f);
    float paint = 0, wear = 0.15f + 0.6f * grain(x, y, 113) * soft(u, 0.7f, 12, 114);
    Rgb colour{0.93f, 0.92f, 0.88f};
    if (std::abs(std::abs(m) - (kRoadWidth / 2 - 0.45f)) < 0.08f) paint = 1;  // edge lines
    if (std::abs(std::abs(m) - 0.18f) < 0.07f) {                             // the double yellow
        paint = 1;
        colour = {0.93f, 0.74f, 0.2f};
    }
    if (paint > 0) c = mixed(c, colour, paint * (1 - wear * (0.4f + 0.6f * wheels)));
    return c;
}

// Asphalt without markings, for junctions and drives: mapped in world space, so the
// pieces of two roads that overlap at a junction draw the same texels.
Rgb roadPlain(int x, int y) {
    Rgb c = asphaltBase(x, y, 128, 128, 121);
    float u = float(x) / 128, v = float(y) / 128;
    float stain = soft(u, v, 5, 122);
    return scale(c, 1.06f - 0.08f * std::clamp((stain - 0.6f) * 4.0f, 0.0f, 1.0f));
}

// Paving flags 60 cm square (five across the texture), each a little different in
// tone, with dark joints and now and then a cracked or stained flag.
Rgb pavement(int x, int y) {
    const int n = 128, flags = 5;
    float f = float(n) / flags;
    int fx = int(float(x) / f), fy = int(float(y) / f);
    float lx = float(x) - float(fx) * f, ly = float(y) - float(fy) * f;
    if (lx < 1.2f || ly < 1.2f) return grey(0.62f);
    float t = 0.86f + 0.08f * grain(fx, fy, 131) + 0.05f * grain(x, y, 132);
    if (grain(fx, fy, 133) > 0.85f && std::abs(lx - ly * 0.7f - 4) < 0.8f) t *= 0.75f;  // a crack
    if (grain(fx, fy, 134) > 0.9f) t *= 0.92f;                                          // a stain
    return grey(t);
}

// Kerb stones a metre long (u) with a joint at the end and a worn, lighter arris.
Rgb kerb(int x, int y) {
    if (x < 2) return grey(0.55f);
    float t = 0.85f + 0.08f * grain(x, y, 141) + 0.05f * grain(x / 8, y / 8, 142);
    if (y < 8) t *= 1.06f;
    return grey(t);
}

// Concrete slabs 2 m square (four by four across the texture, mapped 8 m), each cast a
// little different, with joints, a few faint oil stains and hairline cracks.
Rgb concrete(int x, int y) {
    const int n = 128;
    float u = float(x) / n, v = float(y) / n;
    int lx = x % 32, ly = y % 32;
    if (lx < 1 || ly < 1) return grey(0.66f);
    int sx = x / 32, sy = y / 32;
    float t = 0.86f + 0.05f * grain(sx, sy, 155) + 0.05f * grain(x, y, 151) + 0.04f * (soft(u, v, 8, 152) - 0.5f);
    float stain = soft(u, v, 4, 153);
    if (stain > 0.72f) t *= 1 - 0.1f * std::clamp((stain - 0.72f) * 6, 0.0f, 1.0f);
    if (grain(sx, sy, 156) > 0.8f && std::abs(float(lx) - float(ly) * 0.6f - 9) < 0.6f) t *= 0.85f;  // a crack
    return grey(t);
}

// Quay wall: granite blocks a metre long in courses of half a metre (u 2 m, v 1 m).
Rgb quayStone(int x, int y) {
    int course = y / 32, off = (course % 2) * 32;
    int bx = (x + off) / 64;
    int lx = (x + off) % 64, ly = y % 32;
    if (lx < 2 || ly < 2) return grey(0.55f);
    float t = 0.8f + 0.12f * grain(bx, course, 161) + 0.07f * grain(x, y, 162);
    if (ly > 28) t *= 0.9f;
    return grey(t);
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

// ---- sign lettering ----------------------------------------------------------------------

// Capitals five pixels wide and seven high, one string per row, '#' inked.
struct Glyph {
    char c;
    const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {'<', {"   # ", "  ## ", " ####", "#####", " ####", "  ## ", "   # "}},
    {'>', {" #   ", " ##  ", "#### ", "#####", "#### ", " ##  ", " #   "}},
    {'^', {"  #  ", " ### ", "#####", " ### ", " ### ", " ### ", " ### "}},
};

const Glyph* glyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// One cell of the sign atlas: the blue plate, a white rim two pixels in, the label in
// the middle, two texels to a font pixel with a one-pixel space between letters.
Rgb signCell(std::string_view label, int x, int y) {
    const Rgb blue{0.14f, 0.34f, 0.66f}, white{0.97f, 0.97f, 0.95f};
    const int w = kSignCellWidth, h = kSignCellHeight;
    if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1) return scale(blue, 0.8f);   // the plate's edge
    if ((x == 2 || x == w - 3) && y >= 2 && y <= h - 3) return white;
    if ((y == 2 || y == h - 3) && x >= 2 && x <= w - 3) return white;
    constexpr int kScale = 2, kAdvance = 6 * kScale;
    const int textW = int(label.size()) * kAdvance - kScale, x0 = (w - textW) / 2, y0 = (h - 7 * kScale) / 2;
    const int lx = x - x0, ly = y - y0;
    if (lx < 0 || ly < 0 || lx >= textW || ly >= 7 * kScale) return blue;
    const int k = lx / kAdvance, gx = (lx % kAdvance) / kScale, gy = ly / kScale;
    const Glyph* g = glyphOf(label[size_t(k)]);
    if (!g || gx >= 5) return blue;
    return g->rows[gy][gx] == '#' ? white : blue;
}

Rgb signAtlas(int x, int y) {
    const size_t k = size_t(y / kSignCellHeight) * size_t(kSignColumns) + size_t(x / kSignCellWidth);
    const std::string_view label = k < kSignLabels.size() ? kSignLabels[k] : std::string_view();
    return signCell(label, x % kSignCellWidth, y % kSignCellHeight);
}

std::shared_ptr<tc::Texture> make(const std::string& name) {
    std::shared_ptr<tc::Texture> t;
    if (name == "world_facade") t = paint(128, facade);
    else if (name == "world_curtain") t = paint(64, curtain);
    else if (name == "world_grass") t = paint(128, grass);
    else if (name == "world_asphalt") t = paint(64, asphalt);
    else if (name == "world_corrugated") t = paint(32, corrugated);
    else if (name == "world_helipad") t = paint(128, helipad);
    else if (name == "world_foam") t = paint(64, foam);
    else if (name == "world_brick") t = paint(128, brick);
    else if (name == "world_ground_floor") t = paint(128, 64, groundFloor);
    else if (name == "world_shopfront") t = paint(128, 64, shopFront);
    else if (name == "world_door") t = paint(32, 64, door);
    else if (name == "world_flat_roof") t = paint(128, flatRoof);
    else if (name == "world_roof_tiles") t = paint(128, roofTiles);
    else if (name == "world_sand") t = paint(128, sand);
    else if (name == "world_road") t = paint(kRoadAlong, kRoadAcross, road);
    else if (name == "world_road_plain") t = paint(128, roadPlain);
    else if (name == "world_pavement") t = paint(128, pavement);
    else if (name == "world_kerb") t = paint(64, 32, kerb);
    else if (name == "world_concrete") t = paint(128, concrete);
    else if (name == "world_quay") t = paint(128, 64, quayStone);
    else if (name == "world_signs") t = paint(kSignColumns * kSignCellWidth, kSignRows * kSignCellHeight, signAtlas);
    if (t) t->name = name;
    return t;
}

[[maybe_unused]] const bool kInstalled = [] {
    tc::Assets::addMaker(tc::Texture::kKind, [](const std::string& n) -> std::shared_ptr<tc::Asset> { return make(n); });
    return true;
}();

}  // namespace

bool signFontHas(char c) { return glyphOf(c) != nullptr; }

}  // namespace game
