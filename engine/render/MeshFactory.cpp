#include "engine/render/MeshFactory.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/core/Chars.h"
#include "engine/core/Log.h"
#include "engine/core/Assets.h"

namespace tc {

namespace {

constexpr float kPi = 3.14159265358979f;

// Collects vertices and triangles; each triangle is turned to face along the normals
// of its vertices, so generators need not get every winding right by hand.
struct Builder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    Builder() { mesh->submeshes.resize(1); }

    uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh->vertices.push_back({p, n, uv});
        return uint32_t(mesh->vertices.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c, size_t slot = 0) {
        auto& v = mesh->vertices;
        Vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (glm::dot(face, face) < 1e-14f) return;  // degenerate (poles)
        Vec3 hint = v[a].normal + v[b].normal + v[c].normal;
        if (glm::dot(face, hint) < 0) std::swap(b, c);
        auto& s = mesh->submeshes[slot];
        s.insert(s.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    std::shared_ptr<Mesh> done() {
        mesh->computeBounds();
        return mesh;
    }
};

// A ring of slices + 1 vertices (the seam repeats for its texture coordinate).
void ringGrid(Builder& b, int rows, int slices, auto&& at) {
    uint32_t first = uint32_t(b.mesh->vertices.size());
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= slices; ++j) {
            Vec3 p, n;
            at(i, j, p, n);
            b.vertex(p, n, {float(j) / slices, float(i) / rows});
        }
    auto idx = [&](int i, int j) { return first + uint32_t(i * (slices + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < slices; ++j) b.quad(idx(i, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j));
}

void disc(Builder& b, float y, float radius, const Vec3& normal, int slices) {
    uint32_t centre = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
    uint32_t first = uint32_t(b.mesh->vertices.size());
    for (int j = 0; j <= slices; ++j) {
        float t = 2 * kPi * j / slices;
        float c = std::cos(t), s = std::sin(t);
        b.vertex({radius * c, y, radius * s}, normal, {0.5f + 0.5f * c, 0.5f - 0.5f * s});
    }
    for (int j = 0; j < slices; ++j) b.tri(centre, first + j, first + j + 1);
}

}  // namespace

std::shared_ptr<Mesh> MeshFactory::box() {
    Builder b;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), n);
        Vec3 v = glm::cross(n, u);
        Vec3 c = n * 0.5f;
        u *= 0.5f;
        v *= 0.5f;
        uint32_t a = b.vertex(c - u - v, n, {0, 1});
        uint32_t b1 = b.vertex(c + u - v, n, {1, 1});
        uint32_t c1 = b.vertex(c + u + v, n, {1, 0});
        uint32_t d = b.vertex(c - u + v, n, {0, 0});
        b.quad(a, b1, c1, d);
    }
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::sphere(int slices, int stacks) {
    Builder b;
    ringGrid(b, stacks, slices, [&](int i, int j, Vec3& p, Vec3& n) {
        float phi = kPi * i / stacks, theta = 2 * kPi * j / slices;
        n = {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        p = n * 0.5f;
    });
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::cylinder(int slices) {
    Builder b;
    ringGrid(b, 1, slices, [&](int i, int j, Vec3& p, Vec3& n) {
        float theta = 2 * kPi * j / slices;
        n = {std::cos(theta), 0, std::sin(theta)};
        p = {0.5f * n.x, i == 0 ? 1.0f : -1.0f, 0.5f * n.z};
    });
    disc(b, 1, 0.5f, {0, 1, 0}, slices);
    disc(b, -1, 0.5f, {0, -1, 0}, slices);
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::cone(int slices) {
    Builder b;
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const float ny = 0.5f / std::sqrt(1.25f), nr = 1.0f / std::sqrt(1.25f);
    ringGrid(b, 1, slices, [&](int i, int j, Vec3& p, Vec3& n) {
        float theta = 2 * kPi * (j + (i == 0 ? 0.5f : 0.0f)) / slices;
        n = {nr * std::cos(theta), ny, nr * std::sin(theta)};
        float r = i == 0 ? 0.0f : 0.5f;
        p = {r * std::cos(theta), i == 0 ? 0.5f : -0.5f, r * std::sin(theta)};
    });
    disc(b, -0.5f, 0.5f, {0, -1, 0}, slices);
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::capsule(int slices, int stacks) {
    Builder b;
    // Two hemispheres of radius 0.5 whose centres sit at y = +-0.5, joined by the
    // straight band between rows stacks and stacks + 1.
    const int rows = 2 * stacks + 1;
    ringGrid(b, rows, slices, [&](int i, int j, Vec3& p, Vec3& n) {
        float theta = 2 * kPi * j / slices;
        bool top = i <= stacks;
        float phi = top ? 0.5f * kPi * i / stacks : 0.5f * kPi + 0.5f * kPi * (i - stacks - 1) / stacks;
        n = {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        p = n * 0.5f + Vec3(0, top ? 0.5f : -0.5f, 0);
    });
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::plane(int cells) {
    std::vector<float> flat(size_t((cells + 1) * (cells + 1)), 0.0f);
    auto m = terrain(flat, cells + 1, cells + 1, {10, 0, 10});
    for (auto& v : m->vertices) v.position -= Vec3(5, 0, 5);
    m->computeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshFactory::quad() {
    Builder b;
    const Vec3 n{0, 0, -1};
    uint32_t a = b.vertex({-0.5f, -0.5f, 0}, n, {0, 1});
    uint32_t c = b.vertex({0.5f, -0.5f, 0}, n, {1, 1});
    uint32_t d = b.vertex({0.5f, 0.5f, 0}, n, {1, 0});
    uint32_t e = b.vertex({-0.5f, 0.5f, 0}, n, {0, 0});
    b.quad(a, c, d, e);
    return b.done();
}

std::shared_ptr<Mesh> MeshFactory::terrain(const std::vector<float>& heights, int samplesX, int samplesZ,
                                          const Vec3& size, float uvTiles) {
    Builder b;
    if (samplesX < 2 || samplesZ < 2 || heights.size() < size_t(samplesX) * size_t(samplesZ)) return b.done();
    const float dx = size.x / float(samplesX - 1), dz = size.z / float(samplesZ - 1);
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, samplesX - 1);
        z = std::clamp(z, 0, samplesZ - 1);
        return heights[size_t(z) * samplesX + x] * size.y;
    };
    b.mesh->vertices.reserve(size_t(samplesX) * samplesZ);
    for (int z = 0; z < samplesZ; ++z)
        for (int x = 0; x < samplesX; ++x) {
            // Central differences, one-sided at the edges.
            float sx = (h(x + 1, z) - h(x - 1, z)) / (dx * float(std::min(x + 1, samplesX - 1) - std::max(x - 1, 0)));
            float sz = (h(x, z + 1) - h(x, z - 1)) / (dz * float(std::min(z + 1, samplesZ - 1) - std::max(z - 1, 0)));
            Vec3 n = glm::normalize(Vec3(-sx, 1, -sz));
            b.vertex({x * dx, h(x, z), z * dz}, n,
                     {uvTiles * float(x) / (samplesX - 1), uvTiles * float(z) / (samplesZ - 1)});
        }
    auto& idx = b.mesh->submeshes[0];
    idx.reserve(size_t(samplesX - 1) * (samplesZ - 1) * 6);
    for (int z = 0; z + 1 < samplesZ; ++z)
        for (int x = 0; x + 1 < samplesX; ++x) {
            uint32_t a = uint32_t(z * samplesX + x), r = a + 1, u = a + samplesX, ur = u + 1;
            // Wound so that cross(b - a, c - a) points up.
            idx.insert(idx.end(), {a, u, ur, a, ur, r});
        }
    return b.done();
}

namespace {

// The words of one line of an OBJ file, left to right.
struct ObjLine {
    std::string_view rest;

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

    bool word(std::string_view& out) {
        size_t i = 0;
        while (i < rest.size() && space(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !space(rest[j])) ++j;
        out = rest.substr(i, j - i);
        rest = rest.substr(j);
        return !out.empty();
    }

    // A whole word that is a finite number (a leading + allowed).
    bool number(float& out) {
        std::string_view w;
        if (!word(w)) return false;
        if (w.size() > 1 && w[0] == '+' && w[1] != '-') w.remove_prefix(1);
        if (plainDecimal(w, out)) return true;
        auto [ptr, ec] = tc::fromChars(w.data(), w.data() + w.size(), out);
        return ec == std::errc() && ptr == w.data() + w.size() && std::isfinite(out);
    }

    // The common case of generated files, "-12.345": at most 15 digits, no exponent.
    // The digits make an exact integer m and 10^k is exact, so m / 10^k is the double
    // nearest the decimal; rounding that to float gives the float nearest the decimal
    // unless the double lies exactly halfway between two floats (only then can the
    // two roundings disagree). That case, and every other form, goes to from_chars,
    // so the result is always the one from_chars gives.
    static bool plainDecimal(std::string_view w, float& out) {
        static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        size_t i = 0;
        const bool negative = !w.empty() && w[0] == '-';
        if (negative) ++i;
        uint64_t m = 0;
        int digits = 0, fraction = 0;
        bool point = false;
        for (; i < w.size(); ++i) {
            const char c = w[i];
            if (c >= '0' && c <= '9') {
                m = m * 10 + uint64_t(c - '0');
                ++digits;
                fraction += point;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                return false;
            }
        }
        if (digits == 0 || digits > 15) return false;
        const double d = double(m) / kTens[fraction];
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // Below float's 24 bits of mantissa the double has 29 more: exactly halfway?
        if ((bits & 0x1FFFFFFFu) == 0x10000000u) return false;
        if (d != 0 && (d < double(std::numeric_limits<float>::min()) || d > double(std::numeric_limits<float>::max())))
            return false;
        out = negative ? -float(d) : float(d);
        return true;
    }
};

// A face corner's index: a whole word of digits with an optional sign.
bool faceIndex(std::string_view part, int& out) {
    if (part.size() > 1 && part[0] == '+' && part[1] != '-') part.remove_prefix(1);
    auto [ptr, ec] = tc::fromChars(part.data(), part.data() + part.size(), out);
    return ec == std::errc() && ptr == part.data() + part.size();
}

// The mesh vertex made for each position / uv / normal triple seen so far, listed
// per position index (a position is shared by a few corners at most).
class CornerTable {
public:
    // The vertex of (p, t, n), or -1 when new.
    int64_t find(int p, int t, int n) const {
        if (size_t(p) >= head_.size()) return -1;
        for (int32_t at = head_[size_t(p)]; at >= 0; at = nodes_[size_t(at)].next)
            if (nodes_[size_t(at)].t == t && nodes_[size_t(at)].n == n) return nodes_[size_t(at)].vertex;
        return -1;
    }
    void add(int p, int t, int n, uint32_t vertex) {
        if (size_t(p) >= head_.size()) head_.resize(size_t(p) + 1, -1);
        nodes_.push_back({t, n, vertex, head_[size_t(p)]});
        head_[size_t(p)] = int32_t(nodes_.size() - 1);
    }

private:
    struct Node {
        int t, n;
        uint32_t vertex;
        int32_t next;
    };
    std::vector<int32_t> head_;
    std::vector<Node> nodes_;
};

}  // namespace

std::shared_ptr<Mesh> MeshFactory::parseObj(const std::string& text, std::string& error) {
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uvs;
    auto mesh = std::make_shared<Mesh>();
    std::map<std::string, size_t> slots;
    size_t slot = 0;
    mesh->submeshes.resize(1);
    CornerTable shared;
    std::vector<uint32_t> poly;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return nullptr;
    };
    // Lines and their words are read in place: a world model has hundreds of
    // thousands of lines, and a stream per line made loading the level slow.
    ObjLine ls;
    std::string_view tag;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        ls = ObjLine{line};
        if (!ls.word(tag)) continue;
        if (tag == "v" || tag == "vn") {
            Vec3 p;
            if (!ls.number(p.x) || !ls.number(p.y) || !ls.number(p.z)) return fail("expected three numbers");
            p.z = -p.z;  // mirror into the left-handed frame
            (tag == "v" ? pos : nrm).push_back(p);
        } else if (tag == "vt") {
            Vec2 t;
            if (!ls.number(t.x) || !ls.number(t.y)) return fail("expected two numbers");
            uvs.push_back({t.x, 1 - t.y});  // images are stored top row first
        } else if (tag == "usemtl") {
            std::string_view word;
            ls.word(word);
            auto [it, fresh] = slots.emplace(std::string(word), slots.size());
            if (fresh && it->second >= mesh->submeshes.size()) mesh->submeshes.resize(it->second + 1);
            slot = it->second;
        } else if (tag == "f") {
            poly.clear();
            std::string_view corner;
            while (ls.word(corner)) {
                int ix[3] = {0, 0, 0};
                size_t start = 0;
                for (int k = 0; k < 3 && start <= corner.size(); ++k) {
                    size_t slash = corner.find('/', start);
                    std::string_view part = corner.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
                    if (!part.empty() && !faceIndex(part, ix[k])) return fail("bad face index \"" + std::string(corner) + "\"");
                    if (slash == std::string_view::npos) break;
                    start = slash + 1;
                }
                auto resolve = [](int i, size_t n) { return i < 0 ? int(n) + i : i - 1; };
                int p = resolve(ix[0], pos.size()), t = ix[1] ? resolve(ix[1], uvs.size()) : -1,
                    n = ix[2] ? resolve(ix[2], nrm.size()) : -1;
                if (p < 0 || p >= int(pos.size()) || t >= int(uvs.size()) || n >= int(nrm.size()) ||
                    (ix[1] && t < 0) || (ix[2] && n < 0))
                    return fail("face index out of range \"" + std::string(corner) + "\"");
                int64_t v = shared.find(p, t, n);
                if (v < 0) {
                    mesh->vertices.push_back({pos[p], n >= 0 ? nrm[n] : Vec3(0), t >= 0 ? uvs[t] : Vec2(0)});
                    v = int64_t(mesh->vertices.size() - 1);
                    shared.add(p, t, n, uint32_t(v));
                }
                poly.push_back(uint32_t(v));
            }
            if (poly.size() < 3) return fail("a face needs three corners");
            // Mirroring z turned the winding round: reverse it back.
            auto& s = mesh->submeshes[slot];
            for (size_t k = 1; k + 1 < poly.size(); ++k) s.insert(s.end(), {poly[0], poly[k + 1], poly[k]});
        }
        // o, g, s, mtllib and others do not change the geometry.
    }
    if (mesh->vertices.empty()) {
        error = "no faces";
        return nullptr;
    }
    // Faces without normals get flat-ish ones from the triangles around them.
    std::vector<Vec3> acc(mesh->vertices.size(), Vec3(0));
    bool missing = false;
    for (auto& v : mesh->vertices) missing |= glm::dot(v.normal, v.normal) < 1e-12f;
    if (missing) {
        for (auto& s : mesh->submeshes)
            for (size_t i = 0; i + 2 < s.size(); i += 3) {
                auto& a = mesh->vertices[s[i]].position;
                Vec3 f = glm::cross(mesh->vertices[s[i + 1]].position - a, mesh->vertices[s[i + 2]].position - a);
                for (int k = 0; k < 3; ++k) acc[s[i + k]] += f;
            }
        for (size_t i = 0; i < acc.size(); ++i)
            if (glm::dot(mesh->vertices[i].normal, mesh->vertices[i].normal) < 1e-12f)
                mesh->vertices[i].normal = glm::dot(acc[i], acc[i]) > 0 ? glm::normalize(acc[i]) : Vec3(0, 1, 0);
    }
    mesh->computeBounds();
    return mesh;
}

std::shared_ptr<Mesh> MeshFactory::loadObj(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::string text;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    f.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(size_t(size));
        f.read(text.data(), size);
        text.resize(size_t(f.gcount()));
    }
    if (f.bad()) {
        error = "cannot read " + path;
        return nullptr;
    }
    auto m = parseObj(text, error);
    if (!m) error = path + ": " + error;
    return m;
}

std::shared_ptr<Mesh> MeshFactory::make(const std::string& name) {
    if (name == "box" || name == "cube") return box();
    if (name == "sphere") return sphere();
    if (name == "cylinder") return cylinder();
    if (name == "cone") return cone();
    if (name == "capsule") return capsule();
    if (name == "plane") return plane();
    if (name == "quad") return quad();
    return nullptr;
}

namespace {

// The file of a mesh name under contentDir: "" when the name is not an OBJ file name;
// refused (with the reason) when it climbs out of the folder.
std::string objPath(const std::string& contentDir, const std::string& name, bool& refused) {
    refused = false;
    std::filesystem::path rel(name);
    if (rel.extension() != ".obj") return "";
    bool climbs = rel.is_absolute();
    for (auto& part : rel) climbs |= part == "..";
    if (climbs) {
        refused = true;
        return "";
    }
    return (std::filesystem::path(contentDir) / rel).string();
}

// Reads the OBJ files among names on a few threads at once, the largest first; what
// is not an OBJ file, or does not read, is left empty for the usual maker.
std::vector<std::shared_ptr<Asset>> readObjFiles(const std::string& contentDir, const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<Asset>> out(names.size());
    std::vector<std::pair<uintmax_t, size_t>> todo;  // size, index
    std::vector<std::string> paths(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        bool refused = false;
        paths[i] = objPath(contentDir, names[i], refused);
        if (paths[i].empty()) continue;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(paths[i], ec);
        todo.push_back({ec ? 0 : size, i});
    }
    std::sort(todo.begin(), todo.end(), std::greater<>());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
            std::string error;
            out[todo[k].second] = MeshFactory::loadObj(paths[todo[k].second], error);
        }
    };
    const size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), todo.size(), 8});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers; this thread reads the rest
        }
    }
    work();
    for (auto& t : pool) t.join();
    return out;
}

}  // namespace

void MeshFactory::installMaker(const std::string& contentDir) {
    Assets::setMaker(Mesh::kKind, [contentDir](const std::string& name) -> std::shared_ptr<Asset> {
        if (auto m = make(name)) return m;
        bool refused = false;
        const std::string path = objPath(contentDir, name, refused);
        if (refused) {
            Log::write("mesh \"" + name + "\" refused: it must be a path inside the content folder");
            return nullptr;
        }
        if (path.empty()) return nullptr;
        std::string error;
        auto m = loadObj(path, error);
        if (!m) Log::write("mesh \"" + name + "\": " + error);
        return m;
    });
    Assets::setBatchMaker(Mesh::kKind, [contentDir](const std::vector<std::string>& names) {
        return readObjFiles(contentDir, names);
    });
}

namespace {
// The generated names work without any set-up (scene files, headless runs).
const bool kMakerInstalled = (MeshFactory::installMaker(), true);
}  // namespace

}  // namespace tc
