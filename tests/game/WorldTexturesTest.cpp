// The world's code-drawn textures as the shipped scenes use them: each made, small,
// mipmappable and tiling without a seam; the road's markings where its mesh maps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/core/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/Texture.h"
#include "engine/core/Assets.h"
#include "game/world/SignLettering.h"

using namespace tc;

namespace {

std::shared_ptr<Texture> made(const std::string& name) {
    auto a = Assets::findAny(Texture::kKind, name);
    return std::dynamic_pointer_cast<Texture>(a);
}

// Mean difference of all channels between column (or row) a and b.
double lineDifference(const Texture& t, int a, int b, bool columns) {
    const int n = columns ? t.height : t.width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const int xa = columns ? a : i, ya = columns ? i : a, xb = columns ? b : i, yb = columns ? i : b;
        for (int c = 0; c < 4; ++c)
            sum += std::abs(int(t.pixels[(size_t(ya) * size_t(t.width) + size_t(xa)) * 4 + size_t(c)]) -
                            int(t.pixels[(size_t(yb) * size_t(t.width) + size_t(xb)) * 4 + size_t(c)]));
    }
    return sum / n;
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct Case {
    const char* name;
    bool tilesAcross;  // repeats along v too (the road and the kerb map v once across)
};

const Case kTextures[] = {
    {"world_facade", true},     {"world_brick", true},        {"world_curtain", true},  {"world_ground_floor", true},
    {"world_shopfront", true},  {"world_door", true},         {"world_flat_roof", true}, {"world_roof_tiles", true},
    {"world_grass", true},      {"world_sand", true},         {"world_road", false},     {"world_road_plain", true},
    {"world_pavement", true},   {"world_kerb", false},        {"world_concrete", true},  {"world_quay", true},
    {"world_asphalt", true},    {"world_corrugated", true},
};

TEST(WorldTextures, EachIsMadeSmallMipmappableAndTilesWithoutASeam) {
    for (const Case& c : kTextures) {
        SCOPED_TRACE(c.name);
        auto t = made(c.name);
        ASSERT_TRUE(t) << "no maker draws it";
        EXPECT_EQ(t->name, c.name);
        EXPECT_TRUE(powerOfTwo(t->width) && powerOfTwo(t->height)) << t->width << "x" << t->height;
        EXPECT_LE(t->width * t->height, 256 * 256) << "kept small";
        ASSERT_EQ(t->pixels.size(), size_t(t->width) * size_t(t->height) * 4);
        // Where the texture repeats, its last column meets its first: that join may
        // differ no more than the most different neighbours inside it (a joint, a
        // window frame), or a line shows at every repeat.
        for (bool columns : {true, false}) {
            if (!columns && !c.tilesAcross) continue;
            const int n = columns ? t->width : t->height;
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i) inside = std::max(inside, lineDifference(*t, i, i + 1, columns));
            EXPECT_LE(lineDifference(*t, n - 1, 0, columns), inside + 1.0) << (columns ? "left/right" : "top/bottom");
        }
    }
}

// One column of the road texture across the road, metre by metre: the edge lines
// white 0.45 m in from each side, the double yellow line in the middle, dark asphalt
// in the lanes.
TEST(WorldTextures, TheRoadCarriesItsMarkingsAcrossItsWidth) {
    auto t = made("world_road");
    ASSERT_TRUE(t);
    const float width = 12.0f;  // the road's width in the world (level_layout.ROAD_WIDTH)
    auto at = [&](float metresFromCentre, int x) {
        int y = int((metresFromCentre + width / 2) / width * float(t->height));
        y = std::clamp(y, 0, t->height - 1);
        const uint8_t* p = &t->pixels[(size_t(y) * size_t(t->width) + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    int whiteSeen = 0, yellowSeen = 0;
    for (int x = 0; x < t->width; x += 8) {
        SCOPED_TRACE(x);
        for (float m : {-(width / 2 - 0.45f), width / 2 - 0.45f}) {
            auto c = at(m, x);
            // Worn paint may let some asphalt through, never most of it.
            whiteSeen += c[0] > 150 && c[1] > 150 && c[2] > 140;
            EXPECT_GT(c[0] + c[1] + c[2], 3 * 110) << "edge line at " << m;
        }
        for (float m : {-0.18f, 0.18f}) {
            auto c = at(m, x);
            yellowSeen += c[0] > 150 && c[1] > 120 && c[2] < 110;
            EXPECT_GT(c[0], c[2] + 25) << "yellow centre line at " << m;
        }
        for (float m : {-3.0f, -1.2f, 1.2f, 3.0f, -5.2f, 5.2f}) {
            auto c = at(m, x);
            EXPECT_LT(c[0] + c[1] + c[2], 3 * 110) << "asphalt at " << m;
        }
    }
    EXPECT_GT(whiteSeen, t->width / 8) << "the edge lines are mostly bright";
    EXPECT_GT(yellowSeen, t->width / 16) << "the centre line is mostly yellow";
}

// The shipped road mesh maps that texture across each road once (v: 0..1 over its
// 12 m) and along it a repeat every 16 m (u), so the markings lie along the roads.
TEST(WorldTextures, TheRoadMeshMapsTheMarkingsAlongEveryRoad) {
    std::string error;
    auto mesh = MeshFactory::loadObj(TC_SOURCE_DIR "/content/meshes/world/roads.obj", error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_FALSE(mesh->submeshes.empty());
    const auto& tri = mesh->submeshes[0];  // "Asphalt", the marked road (world_meshes.ROAD_SLOTS)
    ASSERT_GT(tri.size(), 3u * 20);
    int checked = 0;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        const Vertex &a = mesh->vertices[tri[i]], &b = mesh->vertices[tri[i + 1]], &c = mesh->vertices[tri[i + 2]];
        // The gradients of u and v over the ground (x, z) from the triangle's edges.
        const float e1x = b.position.x - a.position.x, e1z = b.position.z - a.position.z;
        const float e2x = c.position.x - a.position.x, e2z = c.position.z - a.position.z;
        const float det = e1x * e2z - e2x * e1z;
        if (std::abs(det) < 1e-3f) continue;
        auto gradient = [&](float d1, float d2) {
            return std::array<float, 2>{(d1 * e2z - d2 * e1z) / det, (e1x * d2 - e2x * d1) / det};
        };
        auto gu = gradient(b.uv.x - a.uv.x, c.uv.x - a.uv.x);
        auto gv = gradient(b.uv.y - a.uv.y, c.uv.y - a.uv.y);
        SCOPED_TRACE(std::to_string(a.position.x) + ", " + std::to_string(a.position.z));
        EXPECT_NEAR(std::hypot(gu[0], gu[1]), 1.0f / 16.0f, 1e-3f) << "a repeat every 16 m along";
        EXPECT_NEAR(std::hypot(gv[0], gv[1]), 1.0f / 12.0f, 1e-3f) << "once across the 12 m";
        EXPECT_NEAR(gu[0] * gv[0] + gu[1] * gv[1], 0.0f, 1e-5f) << "along and across at right angles";
        // Along or across a road of the grid: u runs along x or along z.
        EXPECT_TRUE(std::abs(gu[0]) < 1e-4f || std::abs(gu[1]) < 1e-4f);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// ---- signs -------------------------------------------------------------------------------

bool inked(const Texture& t, int x, int y) {
    const uint8_t* p = &t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// White pixels inside a cell's rim, and the cell's inside as one string to compare.
struct CellInk {
    int white = 0;
    std::string pixels;
};

CellInk cellInk(const Texture& t, int k) {
    CellInk ink;
    const int x0 = (k % game::kSignColumns) * game::kSignCellWidth, y0 = (k / game::kSignColumns) * game::kSignCellHeight;
    for (int y = y0 + 4; y < y0 + game::kSignCellHeight - 4; ++y)
        for (int x = x0 + 4; x < x0 + game::kSignCellWidth - 4; ++x) {
            ink.white += inked(t, x, y);
            ink.pixels += inked(t, x, y) ? '#' : '.';
        }
    return ink;
}

// The atlas letters every label in a cell of its own (each glyph known to the font),
// and leaves the cells no label uses as plain plates.
TEST(SignLettering, EachLabelIsLetteredInACellOfItsOwn) {
    auto t = made("world_signs");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, game::kSignColumns * game::kSignCellWidth);
    EXPECT_EQ(t->height, game::kSignRows * game::kSignCellHeight);
    EXPECT_TRUE(powerOfTwo(t->width) && powerOfTwo(t->height) && t->width <= 256 && t->height <= 256);
    std::vector<std::string> seen;
    for (int k = 0; k < game::kSignColumns * game::kSignRows; ++k) {
        const CellInk ink = cellInk(*t, k);
        if (size_t(k) >= game::kSignLabels.size()) {
            EXPECT_EQ(ink.white, 0) << "cell " << k << " has no label";
            continue;
        }
        const std::string_view label = game::kSignLabels[size_t(k)];
        int strokes = 0;
        for (char c : label) {
            EXPECT_TRUE(game::signFontHas(c)) << "'" << c << "' of " << label;
            strokes += c != ' ';
        }
        // A letter inks at least a dozen of its 35 font pixels, each 2 x 2 texels.
        EXPECT_GE(ink.white, strokes * 12 * 4) << label;
        for (const std::string& other : seen) EXPECT_NE(ink.pixels, other) << label << " looks like another label";
        seen.push_back(ink.pixels);
    }
    EXPECT_FALSE(game::signFontHas('?'));
}

// The shipped street furniture: every street sign's plate names the road it runs
// along, every direction board's arrow points at the port, and each face reads left to
// right from the side it faces (not mirrored).
TEST(SignLettering, TheShippedSignsNameTheirRoadAndPointToThePort) {
    const std::string path = TC_SOURCE_DIR "/content/meshes/world/street_props.obj";
    std::string error;
    auto mesh = MeshFactory::loadObj(path, error);
    ASSERT_TRUE(mesh) << error;
    // The lettered faces' slot, by its name in the file (slots are numbered as they first appear).
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> slots;
    while (std::getline(in, line))
        if (line.rfind("usemtl ", 0) == 0 && std::find(slots.begin(), slots.end(), line.substr(7)) == slots.end())
            slots.push_back(line.substr(7));
    const auto slot = std::find(slots.begin(), slots.end(), "SignFace") - slots.begin();
    ASSERT_LT(size_t(slot), mesh->submeshes.size()) << "no lettered sign faces";
    // The world's roads: (label, runs along x, the other coordinate).
    struct Road {
        std::string_view label;
        bool alongX;
        float at;
    };
    const Road roads[] = {{"MAIN ST", true, 0},      {"SOUTH RD", true, -300},   {"NORTH RD", true, 300},
                          {"WEST AVE", false, -300}, {"CENTRE AVE", false, 0},   {"EAST AVE", false, 250}};
    const Vec2 port{360, -150};  // the middle of the port's yard
    const auto& tri = mesh->submeshes[size_t(slot)];
    int streetFaces = 0, boards = 0;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        const Vertex &a = mesh->vertices[tri[i]], &b = mesh->vertices[tri[i + 1]], &c = mesh->vertices[tri[i + 2]];
        const Vec3 n = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
        const Vec3 mid = (a.position + b.position + c.position) / 3.0f;
        const Vec2 uv = (a.uv + b.uv + c.uv) / 3.0f;
        const int k = int(uv.y * float(game::kSignRows)) * game::kSignColumns + int(uv.x * float(game::kSignColumns));
        ASSERT_LT(size_t(k), game::kSignLabels.size()) << "a face on a cell without a label";
        const std::string_view label = game::kSignLabels[size_t(k)];
        SCOPED_TRACE(std::string(label) + " at " + std::to_string(mid.x) + ", " + std::to_string(mid.z));
        // Upright, facing along x or z.
        ASSERT_NEAR(n.y, 0.0f, 1e-3f);
        ASSERT_TRUE(std::abs(n.x) > 0.999f || std::abs(n.z) > 0.999f);
        // The reader stands on the side the face looks to, facing -n; their right is (-n.z, n.x).
        const Vec3 right{-n.z, 0, n.x};
        // u grows toward the reader's right: the gradient of u along the face's width.
        const Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
        const float w1 = glm::dot(e1, right), w2 = glm::dot(e2, right), h1 = e1.y, h2 = e2.y;
        const float det = w1 * h2 - w2 * h1;
        ASSERT_GT(std::abs(det), 1e-6f);
        EXPECT_GT(((b.uv.x - a.uv.x) * h2 - (c.uv.x - a.uv.x) * h1) / det, 0.0f) << "mirrored lettering";
        const float height = std::max({a.position.y, b.position.y, c.position.y}) -
                             std::min({a.position.y, b.position.y, c.position.y});
        if (height < 0.4f) {
            // A street-name plate: it runs along the nearest road parallel to it.
            const bool plateAlongX = std::abs(n.z) > 0.5f;
            const Road* nearest = nullptr;
            for (const Road& r : roads)
                if (r.alongX == plateAlongX &&
                    (!nearest || std::abs((plateAlongX ? mid.z : mid.x) - r.at) <
                                     std::abs((plateAlongX ? mid.z : mid.x) - nearest->at)))
                    nearest = &r;
            ASSERT_TRUE(nearest);
            EXPECT_LT(std::abs((plateAlongX ? mid.z : mid.x) - nearest->at), 10.0f) << "a plate away from its road";
            EXPECT_EQ(label, nearest->label);
            ++streetFaces;
        } else {
            // A direction board: "PORT" where the yard begins, an arrow toward it otherwise.
            const Vec2 to = port - Vec2(mid.x, mid.z);
            const float ahead = -(to.x * n.x + to.y * n.z), side = to.x * right.x + to.y * right.z;
            ASSERT_NE(label.find("PORT"), std::string_view::npos);
            if (label.front() == '^') {
                EXPECT_GT(ahead, std::abs(side) * 0.5f) << "the port is not ahead";
            } else if (label.front() == '<') {
                EXPECT_LT(side, 0.0f) << "the port is not to the left";
            } else if (label.back() == '>') {
                EXPECT_GT(side, 0.0f) << "the port is not to the right";
            } else {
                EXPECT_LT(std::abs(mid.x - port.x), 110.0f) << "the port's name away from the port";
            }
            ++boards;
        }
    }
    // Two triangles a face, two faces a plate, two plates a corner, two corners a junction.
    EXPECT_GT(streetFaces, 2 * 2 * 2 * 2 * 4);
    EXPECT_GT(boards, 2 * 4);
}

}  // namespace
