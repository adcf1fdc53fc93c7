// Generated meshes, the terrain height field and OBJ files: no display needed.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/render/MeshFactory.h"
#include "engine/core/Assets.h"

using namespace tc;

namespace {

// Every triangle of a closed convex shape faces away from its centre; every normal is
// a unit vector on the same side as its triangle.
void expectOutwardAndSound(const Mesh& m, const std::string& what, bool convexClosed) {
    ASSERT_FALSE(m.vertices.empty()) << what;
    Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
    for (auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << what;
    for (auto& s : m.submeshes) {
        ASSERT_EQ(s.size() % 3, 0u) << what;
        for (size_t i = 0; i < s.size(); i += 3) {
            for (int k = 0; k < 3; ++k) ASSERT_LT(s[i + k], m.vertices.size()) << what;
            const Vec3 &a = m.vertices[s[i]].position, &b = m.vertices[s[i + 1]].position,
                       &c = m.vertices[s[i + 2]].position;
            Vec3 face = glm::cross(b - a, c - a);
            Vec3 n = m.vertices[s[i]].normal + m.vertices[s[i + 1]].normal + m.vertices[s[i + 2]].normal;
            EXPECT_GT(glm::dot(face, n), 0) << what << " triangle " << i / 3 << " winds against its normals";
            if (convexClosed) {
                EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - centre), 0) << what << " triangle " << i / 3 << " faces inwards";
            }
        }
    }
}

TEST(RenderMesh, GeneratedShapesHaveTheirSizesAndFaceOutwards) {
    struct Case {
        const char* name;
        Vec3 min, max;
        bool convex;
    } cases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"plane", {-5, 0, -5}, {5, 0, 5}, false},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (auto& c : cases) {
        auto m = MeshFactory::make(c.name);
        ASSERT_TRUE(m) << c.name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->boundsMin[k], c.min[k], 1e-3f) << c.name << " axis " << k;
            EXPECT_NEAR(m->boundsMax[k], c.max[k], 1e-3f) << c.name << " axis " << k;
        }
        EXPECT_EQ(m->submeshes.size(), 1u) << c.name;
        expectOutwardAndSound(*m, c.name, c.convex);
    }
    // The flat ones face where their names say: the plane up, the quad towards -z.
    auto plane = MeshFactory::plane(), quad = MeshFactory::quad();
    for (auto& v : plane->vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    for (auto& v : quad->vertices) EXPECT_EQ(v.normal, Vec3(0, 0, -1));
    EXPECT_FALSE(MeshFactory::make("dodecahedron"));
}

TEST(RenderMesh, ClosedShapesEncloseTheirVolume) {
    // The divergence theorem over outward triangles gives the enclosed volume; a
    // flipped or missing face changes it.
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        float volume, tolerance;
    } cases[] = {{"box", 1, 1e-4f},
                 {"sphere", pi / 6, 0.02f},
                 {"cylinder", pi * 0.25f * 2, 0.02f},
                 {"cone", pi * 0.25f / 3, 0.01f},
                 {"capsule", pi * 0.25f * 1 + pi / 6, 0.03f}};
    for (auto& c : cases) {
        auto m = MeshFactory::make(c.name);
        double v = 0;
        for (auto& s : m->submeshes)
            for (size_t i = 0; i < s.size(); i += 3)
                v += glm::dot(m->vertices[s[i]].position,
                              glm::cross(m->vertices[s[i + 1]].position, m->vertices[s[i + 2]].position)) / 6.0;
        EXPECT_NEAR(v, c.volume, c.tolerance) << c.name;
    }
}

TEST(RenderMesh, TerrainFollowsTheHeightGrid) {
    // 3 x 2 samples over 20 x 10 m, 5 m high; x varies fastest.
    std::vector<float> h = {0, 0.5f, 1, 0, 0.5f, 1};
    auto m = MeshFactory::terrain(h, 3, 2, {20, 5, 10});
    ASSERT_EQ(m->vertices.size(), 6u);
    EXPECT_EQ(m->triangleCount(), 4u);
    EXPECT_EQ(m->vertices[2].position, Vec3(20, 5, 0));
    EXPECT_EQ(m->vertices[4].position, Vec3(10, 2.5f, 10));
    EXPECT_EQ(m->boundsMin, Vec3(0, 0, 0));
    EXPECT_EQ(m->boundsMax, Vec3(20, 5, 10));
    // Rising towards +x at 0.25 m per m: normals lean back towards -x.
    Vec3 expected = glm::normalize(Vec3(-0.25f, 1, 0));
    for (auto& v : m->vertices) {
        EXPECT_NEAR(v.normal.x, expected.x, 1e-5f);
        EXPECT_NEAR(v.normal.y, expected.y, 1e-5f);
        EXPECT_NEAR(v.normal.z, 0, 1e-5f);
    }
    expectOutwardAndSound(*m, "terrain", false);
    // A grid that does not hold its heights makes an empty mesh, not a crash.
    EXPECT_TRUE(MeshFactory::terrain({0, 1}, 3, 2, {1, 1, 1})->vertices.empty());
    EXPECT_TRUE(MeshFactory::terrain({}, 1, 1, {1, 1, 1})->vertices.empty());
}

TEST(RenderMesh, ObjFilesAreMirroredIntoTheGameFrameWithSlotsPerMaterial) {
    std::string err;
    // A right-handed file: a square in x-y facing +z there, two materials, negative
    // (relative) indices in the second face.
    auto m = MeshFactory::parseObj(
        "# square\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvt 0 0\nvt 1 1\n"
        "usemtl paint\nf 1/1 2/1 3/2\nusemtl glass\nf -4 -2 -1\n",
        err);
    ASSERT_TRUE(m) << err;
    ASSERT_EQ(m->submeshes.size(), 2u);
    EXPECT_EQ(m->submeshes[0].size(), 3u);
    EXPECT_EQ(m->submeshes[1].size(), 3u);
    EXPECT_FLOAT_EQ(m->boundsMin.z, -1);  // z mirrored
    EXPECT_FLOAT_EQ(m->vertices[m->submeshes[0][0]].uv.y, 1);  // v flipped: images are top row first
    // Facing +z in the file means facing -z here, and winding agrees with the normals
    // computed for it.
    for (auto& v : m->vertices) EXPECT_NEAR(v.normal.z, -1, 1e-5f);
    expectOutwardAndSound(*m, "obj", false);

    struct Bad {
        const char* text;
        const char* why;
    } bad[] = {{"v 0 0\n", "three numbers"},
               {"v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"},
               {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "out of range"},
               {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "bad face index"},
               {"# nothing\n", "no faces"}};
    for (auto& b : bad) {
        err.clear();
        EXPECT_FALSE(MeshFactory::parseObj(b.text, err)) << b.text;
        EXPECT_NE(err.find(b.why), std::string::npos) << "\"" << err << "\" for " << b.text;
    }
}

// Files as exporters write them: CRLF line ends, tabs, signed and exponent numbers,
// comments after the data; words that are not numbers are refused, NaN included.
TEST(RenderMesh, ObjNumbersAndSeparators) {
    std::string err;
    auto m = MeshFactory::parseObj("v\t+1.5 -2e1 .25 # a corner\r\nv 0 0 0\r\nv 0 1 0\r\n\r\nf 1 2 3\r\n", err);
    ASSERT_TRUE(m) << err;
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_FLOAT_EQ(m->boundsMax.x, 1.5f);
    EXPECT_FLOAT_EQ(m->boundsMin.y, -20.0f);
    EXPECT_FLOAT_EQ(m->boundsMin.z, -0.25f);  // mirrored
    for (const char* text : {"v 1.5abc 0 0\n", "v nan 0 0\n", "v 0 inf 0\n", "v 1e99 0 0\n", "vt 0\n", "v 0 0 -\n"}) {
        err.clear();
        EXPECT_FALSE(MeshFactory::parseObj(std::string(text) + "v 0 0 0\nv 0 1 0\nf 1 2 3\n", err)) << text;
        EXPECT_NE(err.find("line 1: expected"), std::string::npos) << "\"" << err << "\" for " << text;
    }
}

// Numbers are read by a short path for plain decimals; whatever the path, every
// coordinate must be the float that from_chars makes of the same word, to the bit:
// random decimals of 1 to 17 digits, integers that lie halfway between two floats,
// signed zeros, exponents and a plus sign.
TEST(RenderMesh, ObjCoordinatesAreTheNearestFloatOfTheirDecimals) {
    std::mt19937 rng(20261223);
    std::vector<std::string> words = {"16777217", "16777219", "33554434", "33554435", "-16777217", "0", "-0",
                                      "-0.000", "0.1", "0.2", "0.3", "+7.25", "1e-3", "5.", ".5", "-.5",
                                      "123456789012345", "1234567890123456", "0.000000000000001",
                                      "8388608.5", "8388609.5", "4194304.25", "3.4028234e38"};
    for (int i = 0; i < 6000; ++i) {
        const int digits = 1 + int(rng() % 17);
        std::string w = rng() % 2 ? "-" : "";
        const int point = int(rng() % uint32_t(digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point && k > 0) w += '.';
            w += char('0' + rng() % 10);
        }
        words.push_back(w);
    }
    while (words.size() % 9) words.push_back("1");
    std::string text;
    for (size_t i = 0; i < words.size(); i += 3) text += "v " + words[i] + " " + words[i + 1] + " " + words[i + 2] + "\n";
    for (size_t v = 1; v + 2 <= words.size() / 3; v += 3)
        text += "f " + std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + 2) + "\n";
    std::string err;
    auto m = MeshFactory::parseObj(text, err);
    ASSERT_TRUE(m) << err;
    ASSERT_EQ(m->vertices.size(), words.size() / 3);
    auto bitsOf = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (w[0] == '+') w.remove_prefix(1);
        float want = 0;
        auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), want);
        ASSERT_TRUE(ec == std::errc() && ptr == w.data() + w.size()) << words[i];
        const Vec3& p = m->vertices[i / 3].position;
        const float got = i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : -p.z;  // z is mirrored
        EXPECT_EQ(bitsOf(got), bitsOf(want)) << words[i] << ": " << got << " against " << want;
    }
}

TEST(RenderMesh, MeshAssetsByNameAndObjFilesInsideTheContentFolder) {
    auto dir = std::filesystem::temp_directory_path() / ("tc_render_mesh_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "meshes");
    std::ofstream(dir / "meshes" / "tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(dir.parent_path() / "outside.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    MeshFactory::installMaker(dir.string());
    Assets::clearKind(Mesh::kKind);
    Log::clear();

    auto box = Assets::find<Mesh>("box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->name, "box");
    EXPECT_EQ(Assets::find<Mesh>("box"), box) << "made once, then shared";
    auto tri = Assets::find<Mesh>("meshes/tri.obj");
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->triangleCount(), 1u);
    EXPECT_FALSE(Assets::find<Mesh>("../outside.obj"));
    EXPECT_FALSE(Assets::find<Mesh>((dir.parent_path() / "outside.obj").string()));
    EXPECT_FALSE(Assets::find<Mesh>("meshes/missing.obj"));
    EXPECT_FALSE(Assets::find<Mesh>("teapot"));
    bool refused = false, missing = false;
    for (auto& l : Log::lines()) {
        refused |= l.find("../outside.obj") != std::string::npos && l.find("refused") != std::string::npos;
        missing |= l.find("missing.obj") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(missing);

    MeshFactory::installMaker();
    Assets::clearKind(Mesh::kKind);
    std::filesystem::remove_all(dir);
}

// A scene's meshes are read together on several threads before its fields are
// written: the same meshes as reading them one at a time, and what does not read is
// left to the usual maker, which says why.
TEST(RenderMesh, MeshesReadTogetherMatchOneAtATimeAndLeaveFailuresToTheUsualMaker) {
    auto dir = std::filesystem::temp_directory_path() / ("tc_render_batch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "meshes");
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        std::ofstream f(dir / "meshes" / ("m" + std::to_string(i) + ".obj"));
        for (int k = 0; k <= 40 * i; ++k) f << "v " << k << " " << 0.5 * i << " 0\nv " << k << " 1 0\nv " << k << " 0 1.25\n";
        for (int k = 0; k <= 40 * i; ++k) f << "f " << 3 * k + 1 << " " << 3 * k + 2 << " " << 3 * k + 3 << "\n";
        names.push_back("meshes/m" + std::to_string(i) + ".obj");
    }
    std::ofstream(dir / "meshes" / "broken.obj") << "v 0 0\n";
    MeshFactory::installMaker(dir.string());
    Assets::clearKind(Mesh::kKind);
    Log::clear();

    std::vector<std::string> asked = names;
    for (const char* n : {"meshes/broken.obj", "../outside.obj", "meshes/missing.obj", "box", "meshes/m3.obj"})
        asked.push_back(n);
    Assets::prefetch(Mesh::kKind, asked);
    const auto made = Assets::names(Mesh::kKind);
    EXPECT_EQ(made.size(), names.size()) << "only the meshes that read are kept";
    EXPECT_TRUE(Log::lines().empty()) << "failures are reported by the maker, once, when asked for";
    for (size_t i = 0; i < names.size(); ++i) {
        auto m = Assets::find<Mesh>(names[i]);
        ASSERT_TRUE(m) << names[i];
        EXPECT_EQ(m->name, names[i]);
        std::string err;
        auto alone = MeshFactory::loadObj((dir / names[i]).string(), err);
        ASSERT_TRUE(alone) << err;
        ASSERT_EQ(m->vertices.size(), alone->vertices.size()) << names[i];
        EXPECT_EQ(m->submeshes, alone->submeshes) << names[i];
        for (size_t v = 0; v < m->vertices.size(); ++v) EXPECT_EQ(m->vertices[v].position, alone->vertices[v].position);
    }
    EXPECT_FALSE(Assets::find<Mesh>("meshes/broken.obj"));
    EXPECT_FALSE(Assets::find<Mesh>("../outside.obj"));
    bool expected = false, refused = false;
    for (auto& l : Log::lines()) {
        expected |= l.find("broken.obj") != std::string::npos && l.find("three numbers") != std::string::npos;
        refused |= l.find("../outside.obj") != std::string::npos && l.find("refused") != std::string::npos;
    }
    EXPECT_TRUE(expected);
    EXPECT_TRUE(refused);

    // Another maker for the kind takes the batch reading away with it.
    Assets::setMaker(Mesh::kKind, [](const std::string&) -> std::shared_ptr<Asset> { return nullptr; });
    Assets::clearKind(Mesh::kKind);
    Assets::prefetch(Mesh::kKind, names);
    EXPECT_TRUE(Assets::names(Mesh::kKind).empty());

    MeshFactory::installMaker();
    Assets::clearKind(Mesh::kKind);
    std::filesystem::remove_all(dir);
}

}  // namespace

// The generators give an empty material slot one hidden face so the slots line up. That
// face must lie on the model: a stand-in point far away stretches the bounds that culling,
// the shadow map's fit and the chase camera's view read. Every shipped model's bounds are
// those of the triangles that cover something.
TEST(RenderMesh, ShippedModelsAreBoundedByTheirVisibleTriangles) {
    const std::filesystem::path content = TC_SOURCE_DIR "/content";
    MeshFactory::installMaker(content.string());
    Assets::clearKind(Mesh::kKind);
    int checked = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(content / "meshes")) {
        if (entry.path().extension() != ".obj") continue;
        const std::string name = std::filesystem::relative(entry.path(), content).generic_string();
        auto mesh = Assets::find<Mesh>(name);
        ASSERT_TRUE(mesh) << name;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (auto& slot : mesh->submeshes) {
            for (size_t i = 0; i + 2 < slot.size(); i += 3) {
                const Vec3 a = mesh->vertices[slot[i]].position, b = mesh->vertices[slot[i + 1]].position,
                           c = mesh->vertices[slot[i + 2]].position;
                const Vec3 n = glm::cross(b - a, c - a);
                if (glm::dot(n, n) < 1e-12f) continue;
                for (const Vec3& p : {a, b, c}) {
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
            }
        }
        const float tol = 1e-3f;
        EXPECT_NEAR(mesh->boundsMin.x, lo.x, tol) << name;
        EXPECT_NEAR(mesh->boundsMin.y, lo.y, tol) << name;
        EXPECT_NEAR(mesh->boundsMin.z, lo.z, tol) << name;
        EXPECT_NEAR(mesh->boundsMax.x, hi.x, tol) << name;
        EXPECT_NEAR(mesh->boundsMax.y, hi.y, tol) << name;
        EXPECT_NEAR(mesh->boundsMax.z, hi.z, tol) << name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no models under " << content;
    MeshFactory::installMaker();
    Assets::clearKind(Mesh::kKind);
}
