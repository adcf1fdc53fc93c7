#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeapTuning.h"
#include "engine/render/GlApi.h"
#include "engine/render/MeshClusters.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderSources.h"

namespace tc {
namespace {

constexpr int kMaxLights = 4;

// The shaders (engine/render/shaders/) use only what both GLSL 3.30 core and GLSL ES
// 3.00 accept. A software rasteriser runs both sides of a branch for every pixel,
// texture reads included, so the choices that stay the same for a whole draw (texture,
// lighting, shadows) are compiled in as variants of the program rather than tested in
// the shader.
using namespace shaders;

GLuint compile(GLenum type, const char* defines, const char* body, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[3] = {glslVersionLine(), defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* defines, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, defines, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniform locations of a program, looked up once.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> where;
    GLint operator[](const char* name) {
        auto it = where.find(name);
        if (it != where.end()) return it->second;
        return where[name] = glGetUniformLocation(id, name);
    }
};

struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint32_t revision = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count per sub-mesh
    // A spread-out mesh's squares per sub-mesh (first counts from the buffer's start);
    // empty for a mesh drawn whole.
    std::vector<std::vector<MeshCluster>> clusters;
    uint64_t lastUsed = 0;
};

struct GpuTexture {
    std::weak_ptr<Texture> source;
    uint32_t revision = 0;
    GLuint id = 0;
    uint64_t lastUsed = 0;
};

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The fog's colour: the settings' own, or the horizon of an untextured sky.
Vec3 fogColour(const RenderSettings& s) {
    if (s.fogFromSky && s.skybox && s.skybox->sky && !s.skybox->texture)
        return rgb(s.skybox->skyHorizon);
    return rgb(s.fogColor);
}

// Variants of the mesh program: a sum of these bits. Unlit materials ignore the sun's
// shadow, so the unlit variants have no shadowed form.
// The fast shadow filter is a form of the shadowed variants only. Water is lit and
// untextured. The see-through form (scenery in front of what the camera keeps in view,
// thinned by a screen-door pattern) is not made for water.
enum MeshVariant {
    kTextured = 1,
    kLit = 2,
    kShadowed = 4,
    kFastShadow = 8,
    kWater = 16,
    kSeeThrough = 32,
    kMeshVariants = 64
};

bool meshVariantExists(int key) {
    return ((key & kLit) || !(key & kShadowed)) && ((key & kShadowed) || !(key & kFastShadow)) &&
           (!(key & kWater) || ((key & kLit) && !(key & kTextured))) && !((key & kWater) && (key & kSeeThrough));
}

// waterDetail: how many of the water's waves (see mesh.frag), 2 or 1. variation: whether
// textured materials may ask for large-scale patches of light and colour (two more
// texture reads a pixel; the Full tier only). vertexLight: the lit variants other than
// water take their light from the corners of each face (see mesh.vert; the Fast tier).
std::string meshDefines(int key, int waterDetail, bool variation, bool vertexLight) {
    return std::string("#define VERTEX_LIGHT ") + (vertexLight && (key & kLit) && !(key & kWater) ? "1" : "0") +
           "\n#define TEXTURED " + (key & kTextured ? "1" : "0") + "\n#define LIT " +
           (key & kLit ? "1" : "0") + "\n#define SHADOWED " + (key & kShadowed ? "1" : "0") +
           "\n#define FAST_SHADOW " + (key & kFastShadow ? "1" : "0") + "\n#define WATER " +
           (key & kWater ? "1" : "0") + "\n#define WATER_DETAIL " + std::to_string(waterDetail) +
           "\n#define SEE_THROUGH " + (key & kSeeThrough ? "1" : "0") + "\n#define VARIATION " +
           (variation ? "1" : "0") + "\n";
}

// A 64 x 64 tiling field of soft blotches round mid grey with a slight shift of hue
// (value noise of two octaves on a wrapping grid), read by textured materials that
// ask for variation: the shader doubles it, so 0.5 leaves the colour alone.
std::vector<uint8_t> variationPixels(int size) {
    auto lattice = [](int x, int y, int cells, uint32_t seed) {
        x = ((x % cells) + cells) % cells;
        y = ((y % cells) + cells) % cells;
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    auto noise = [&](float u, float v, int cells, uint32_t seed) {
        float x = u * float(cells), y = v * float(cells);
        int ix = int(std::floor(x)), iy = int(std::floor(y));
        float fx = x - float(ix), fy = y - float(iy);
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = lattice(ix, iy, cells, seed), b = lattice(ix + 1, iy, cells, seed);
        float c = lattice(ix, iy + 1, cells, seed), d = lattice(ix + 1, iy + 1, cells, seed);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    };
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float light = 0.65f * noise(u, v, 4, 1) + 0.35f * noise(u, v, 9, 2) - 0.5f;  // -0.5 .. 0.5
            float hue = noise(u, v, 5, 3) - 0.5f;
            float l = 0.5f + 0.2f * light;
            uint8_t* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(std::clamp(l + 0.025f * hue, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = uint8_t(std::clamp(l, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = uint8_t(std::clamp(l - 0.03f * hue, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return px;
}

// Anisotropic filtering's enums (the same in the desktop extension, the ES one and WebGL's).
constexpr GLenum kMaxAnisotropy = 0x84FE;     // TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum kMaxAnisotropyAll = 0x84FF;  // MAX_TEXTURE_MAX_ANISOTROPY_EXT

bool hasAnisotropicFiltering() {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const GLubyte* e = glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (!e) continue;
        std::string name(reinterpret_cast<const char*>(e));
        if (name == "GL_EXT_texture_filter_anisotropic" || name == "GL_ARB_texture_filter_anisotropic") return true;
    }
    return false;
}

}  // namespace

struct Renderer::Impl {
    Program mesh[kMeshVariants], shadow, sky[2], particle, smooth;  // sky[1]: textured
    int meshInUse = -1;      // variant bound for the current view, -1: none yet
    uint64_t sceneSet = 0;   // variants that have the current view's uniforms
    GLuint emptyVao = 0, instanceVbo = 0, particleVao = 0, particleVbo = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    // The fast tier's two maps, the two layers of one array texture (0 the fine map, 1
    // the coarse one), each the only attachment of its own framebuffer: a layer is
    // cleared whole, which a software rasteriser does a tile at a time, where a cleared
    // part of a texture costs it a pass over every texel (about 5 % of the frame).
    GLuint cascadeFbo[2] = {0, 0}, cascadeTex = 0;
    int cascadeSize = 0;
    bool fastShadows = false;  // this frame's shadows are the fast tier's
    Vec3 nearScale{1, 1, 1}, nearOffset{0, 0, 0};
    float nearInner = 0;
    // The fast tier draws its coarse map every other frame (see shadowPass): the one
    // in the texture, the frame it was drawn in and what it was drawn for.
    Mat4 coarseDrawn{1};
    uint64_t coarseFrame = 0;
    Vec3 coarseLight{0, 0, 0}, coarseCentre{0, 0, 0};
    float coarseRadius = 0;
    bool software = false;  // the driver (GL_RENDERER) rasterises on the CPU
    float anisotropy = 1;   // the textures' anisotropic filtering, 1: trilinear only
    // Mipmapped textures: the Fast tier reads the nearest of the mip levels (four texels)
    // instead of blending two (eight).
    GLint minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLuint variationTex = 0;  // see variationPixels; 0 on the Fast tier
    int maxSamples = 0;     // the driver's most samples a pixel (GL_MAX_SAMPLES)
    // The 3D picture drawn off screen for the edge smoothing: a multisampled colour
    // buffer, or a texture the smoothing pass reads; with its depth buffer.
    GLuint sceneFbo = 0, sceneColorRb = 0, sceneColorTex = 0, sceneDepthRb = 0;
    int sceneW = 0, sceneH = 0, sceneSamples = -1;
    bool sceneTargetFailed = false;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    uint64_t frameNo = 0;
    RenderFrame frame;
    Stats stats;
    std::vector<Mat4> instanceData;
    std::vector<DrawItem> fineCasters, coarseCasters;  // this frame's, per shadow map
    std::vector<Vec3> particleData;
    Mat4 shadowMatrix{1};
    bool shadowOn = false;
    struct Run {
        size_t first, count;
        float nearest;
    };
    std::vector<Run> runs;
    std::vector<uint8_t> receives;  // per item of the list being drawn: on the shadow map
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // index ranges of one draw (drawSubmeshes)
    // Hidden indices between two squares' ranges that are drawn rather than split the
    // call: about what one more draw call costs a software rasteriser.
    static constexpr uint32_t kClusterGapIndices = 3 * 200;
    // Hand-over of the calls so far (see Renderer::flushEvery): this frame's limits, and
    // the draws and triangles issued since the last hand-over.
    int flushDraws = 0;
    int64_t flushTriangles = 0;
    int drawsSinceFlush = 0;
    int64_t trianglesSinceFlush = 0;

    // After every draw call: past either limit, glFlush lets a driver that rasterises
    // on threads of its own start on what it has while the next calls are built.
    void drew(int64_t triangles) {
        if (flushDraws <= 0) return;
        trianglesSinceFlush += triangles;
        if (++drawsSinceFlush < flushDraws && trianglesSinceFlush < flushTriangles) return;
        glFlush();
        ++stats.flushes;
        drawsSinceFlush = 0;
        trianglesSinceFlush = 0;
    }

    ~Impl() {
        for (auto& [k, m] : meshes) release(m);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (Program& p : mesh)
            if (p.id) glDeleteProgram(p.id);
        releaseSceneTarget();
        for (Program* p : {&shadow, &sky[0], &sky[1], &particle, &smooth})
            if (p->id) glDeleteProgram(p->id);
        GLuint vaos[] = {emptyVao, particleVao};
        glDeleteVertexArrays(2, vaos);
        GLuint bufs[] = {instanceVbo, particleVbo};
        glDeleteBuffers(2, bufs);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (variationTex) glDeleteTextures(1, &variationTex);
        if (cascadeFbo[0]) glDeleteFramebuffers(2, cascadeFbo);
        if (cascadeTex) glDeleteTextures(1, &cascadeTex);
    }

    void releaseSceneTarget() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        GLuint rbs[] = {sceneColorRb, sceneDepthRb};
        glDeleteRenderbuffers(2, rbs);
        if (sceneColorTex) glDeleteTextures(1, &sceneColorTex);
        sceneFbo = sceneColorRb = sceneColorTex = sceneDepthRb = 0;
        sceneW = sceneH = 0;
        sceneSamples = -1;
    }

    // The off-screen picture of width x height: samples > 0 multisampled, 0 a texture.
    // False (once logged) where the driver will not make it: the frame is then drawn
    // straight into the target, unsmoothed.
    bool ensureSceneTarget(int w, int h, int samples) {
        if (sceneFbo && sceneW == w && sceneH == h && sceneSamples == samples) return true;
        if (sceneTargetFailed) return false;
        releaseSceneTarget();
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glGenRenderbuffers(1, &sceneDepthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthRb);
        if (samples > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glGenRenderbuffers(1, &sceneColorRb);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColorRb);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glGenTextures(1, &sceneColorTex);
            glBindTexture(GL_TEXTURE_2D, sceneColorTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColorTex, 0);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepthRb);
        GLenum colour = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::write("edge smoothing: the driver will not draw off screen; edges stay as drawn");
            releaseSceneTarget();
            sceneTargetFailed = true;
            return false;
        }
        sceneW = w;
        sceneH = h;
        sceneSamples = samples;
        return true;
    }

    // The off-screen picture into the target: resolved, or through the smoothing pass.
    // The off-screen picture onto target's w x h: resolved, stretched or smoothed.
    void presentScene(GLuint target, int w, int h, bool smoothEdges) {
        glDisable(GL_SCISSOR_TEST);
        if (!smoothEdges && sceneSamples <= 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
            glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            return;
        }
        if (sceneSamples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(smooth.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColorTex);
        glUniform1i(smooth["uScene"], 0);
        // One texel of the picture as drawn, which may be smaller than the target.
        glUniform2f(smooth["uTexel"], 1.0f / float(sceneW), 1.0f / float(sceneH));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        drew(1);
    }

    static void release(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        GLuint b[] = {m.vbo, m.ibo};
        glDeleteBuffers(2, b);
        m.vao = m.vbo = m.ibo = 0;
    }

    GpuMesh* upload(const std::shared_ptr<Mesh>& src) {
        GpuMesh& g = meshes[src.get()];
        g.lastUsed = frameNo;
        auto held = g.source.lock();
        if (g.vao && held == src && g.revision == src->revision) return &g;
        if (g.vao) release(g);
        g.source = src;
        g.revision = src->revision;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(src->vertices.size() * sizeof(Vertex)), src->vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
        std::vector<uint32_t> all;
        g.ranges.clear();
        g.clusters.clear();
        const bool cut = worthClustering(*src);
        for (auto& s : src->submeshes) {
            const uint32_t base = uint32_t(all.size());
            const std::vector<uint32_t>* indices = &s;
            ClusteredIndices squares;
            if (cut) {
                squares = clusterIndices(*src, s);
                for (MeshCluster& c : squares.clusters) c.first += base;
                g.clusters.push_back(std::move(squares.clusters));
                indices = &squares.indices;
            }
            g.ranges.push_back({base, uint32_t(indices->size())});
            for (uint32_t i : *indices)
                all.push_back(i < src->vertices.size() ? i : 0);  // a bad index must not read past the buffer
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * 4), all.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(3 + c);
            glVertexAttribDivisor(3 + c, 1);
        }
        glBindVertexArray(0);
        return &g;
    }

    GLuint texture(const std::shared_ptr<Texture>& src) {
        if (!src || src->width <= 0 || src->height <= 0 ||
            src->pixels.size() < size_t(src->width) * size_t(src->height) * 4)
            return 0;
        GpuTexture& g = textures[src.get()];
        g.lastUsed = frameNo;
        if (g.id && g.source.lock() == src && g.revision == src->revision) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        g.source = src;
        g.revision = src->revision;
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, src->width, src->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, src->pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Ground seen at a grazing angle (the road ahead) keeps its markings sharp
        // instead of going to a blur; the Fast tier keeps one mip level (minFilter).
        if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, anisotropy);
        return g.id;
    }

    // Forgets GPU copies nobody has drawn for a while (meshes of unloaded scenes).
    void evict() {
        if (frameNo % 300) return;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frameNo - it->second.lastUsed > 600 || it->second.source.expired()) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frameNo - it->second.lastUsed > 600 || it->second.source.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Comparison depth texels of the bound texture (target) with this filter.
    static void depthCompareParameters(GLenum target, GLint filter) {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }

    // The bound framebuffer draws depth only.
    static void depthOnly() {
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }

    // A comparison depth texture of width x height as the only attachment of fbo.
    static void makeDepthTarget(GLuint& tex, GLuint& fbo, int width, int height, GLint filter) {
        if (!tex) glGenTextures(1, &tex);
        if (!fbo) glGenFramebuffers(1, &fbo);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        depthCompareParameters(GL_TEXTURE_2D, filter);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        depthOnly();
    }

    void ensureShadowMap(int size) {
        if (shadowTex && shadowSize == size) return;
        shadowSize = size;
        // One comparison per texel; the shader weighs them (see sunVisible).
        makeDepthTarget(shadowTex, shadowFbo, size, size, GL_NEAREST);
    }

    // True when the maps were made (again): nothing drawn in them yet.
    bool ensureCascadeMaps(int size) {
        if (cascadeTex && cascadeSize == size) return false;
        cascadeSize = size;
        // One comparison with the nearest texel: a software rasteriser spends about a
        // fifth of the frame on a filtered comparison's four reads (measured at
        // 1280x720, mission 1). The fine map's texels are 3 cm on the ground round the
        // camera, so the edge's steps are about a pixel where the shadows are near.
        if (!cascadeTex) glGenTextures(1, &cascadeTex);
        if (!cascadeFbo[0]) glGenFramebuffers(2, cascadeFbo);
        glBindTexture(GL_TEXTURE_2D_ARRAY, cascadeTex);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, size, size, 2, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        depthCompareParameters(GL_TEXTURE_2D_ARRAY, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        for (int layer = 0; layer < 2; ++layer) {
            glBindFramebuffer(GL_FRAMEBUFFER, cascadeFbo[layer]);
            glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, cascadeTex, 0, layer);
            depthOnly();
        }
        return true;
    }

    void bindInstances(size_t firstInstance) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                                  (void*)(firstInstance * sizeof(Mat4) + c * sizeof(Vec4)));
    }

    // Sub-meshes [s, s + k) of g for `count` instances from instance `first`: the whole
    // range, or for one instance of a clustered mesh only the squares that reach into
    // `volume`. Returns the triangles drawn.
    int64_t drawSubmeshes(GpuMesh& g, uint32_t s, uint32_t k, size_t first, size_t count, const Mat4& model,
                          const Frustum& volume) {
        const size_t last = size_t(s) + std::max<uint32_t>(k, 1) - 1;
        if (!g.vao || last >= g.ranges.size()) return 0;
        pieces.clear();
        if (count == 1 && g.clusters.size() == g.ranges.size()) {
            // Squares of the next sub-mesh follow those of this one in the buffer, so
            // ranges join across sub-meshes too.
            for (size_t i = s; i <= last; ++i) visibleRanges(g.clusters[i], model, volume, kClusterGapIndices, pieces);
        } else {
            // The sub-meshes' indices follow each other in the buffer.
            const uint32_t start = g.ranges[s].first;
            pieces.push_back({start, g.ranges[last].first + g.ranges[last].second - start});
        }
        glBindVertexArray(g.vao);
        bindInstances(first);
        int64_t triangles = 0;
        for (auto [start, n] : pieces) {
            if (n < 3) continue;
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(n), GL_UNSIGNED_INT, (void*)(size_t(start) * 4), GLsizei(count));
            ++stats.drawCalls;
            const int64_t t = int64_t(n / 3) * int64_t(count);
            triangles += t;
            drew(t);
        }
        return triangles;
    }

    void uploadInstances() {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(Mat4)), instanceData.data(), GL_STREAM_DRAW);
    }

    // Runs of items that can share one instanced call, nearest run first so that the
    // depth test spares the rasteriser the hidden fragments.
    template <class Same, class Draw>
    void batches(const std::vector<DrawItem>& items, size_t base, Same same, Draw draw, bool nearFirst = false) {
        runs.clear();
        size_t i = 0;
        while (i < items.size()) {
            size_t j = i + 1;
            float nearest = items[i].distance;
            while (j < items.size() && same(items[i], items[j])) nearest = std::min(nearest, items[j++].distance);
            runs.push_back({i, j - i, nearest});
            i = j;
        }
        if (nearFirst)
            std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.nearest < b.nearest; });
        for (const Run& r : runs) draw(items[r.first], base + r.first, r.count);
    }

    // The light's orthographic view-projection over a square of side 2r round centre,
    // snapped to whole texels so the shadows do not crawl as the camera moves. Its depth
    // reaches r past centre along the light, and `deeper` metres more.
    static Mat4 lightViewProjection(Vec3 centre, float r, Vec3 dir, int mapSize, float deeper = 0) {
        Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        const float back = 150;  // room behind the sphere for casters up the light's path
        Mat4 view = glm::lookAt(centre - dir * (r + back), centre, up);
        Mat4 proj = glm::ortho(-r, r, -r, r, 0.0f, 2 * r + back + std::max(deeper, 0.0f));
        Vec4 o = proj * view * Vec4(0, 0, 0, 1);
        float half = mapSize * 0.5f;
        Vec2 snap = (glm::round(Vec2(o) * half) - Vec2(o) * half) / half;
        proj[3][0] += snap.x;
        proj[3][1] += snap.y;
        return proj * view;
    }

    // Depth of the shadow casters into the bound framebuffer's depth attachment of
    // mapSize x mapSize, cleared whole first. ring: the casters leave the outermost
    // texels clear. The casters' matrices are in the instance buffer from base.
    void drawCasters(const std::vector<DrawItem>& casters, size_t base, const Mat4& vp, int mapSize, bool ring) {
        glViewport(0, 0, mapSize, mapSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (ring) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(1, 1, mapSize - 2, mapSize - 2);
        }
        glEnable(GL_DEPTH_TEST);
        // Only the faces turned to the light: for a closed mesh the nearest surface
        // along the light is one of those, so the map holds the same depths, and the
        // rasteriser fills half the triangles (the pictures of missions 1, 5 and 9 came
        // out the same to 0.01 % of their pixels). The light's view keeps the meshes'
        // own winding: their outward faces turn anticlockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(shadow.id);
        glUniformMatrix4fv(shadow["uLightViewProj"], 1, GL_FALSE, glm::value_ptr(vp));
        const Frustum volume(vp);
        batches(
            casters, base,
            [](const DrawItem& a, const DrawItem& b) {
                return a.mesh == b.mesh && a.submesh == b.submesh && a.submeshCount == b.submeshCount;
            },
            [&](const DrawItem& d, size_t first, size_t count) {
                stats.shadowTriangles += drawSubmeshes(meshes[d.mesh], d.submesh, d.submeshCount, first, count, d.model, volume);
                stats.instances += int(count);
            });
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
    }

    // Leaves out of the coarse map the casters that lie wholly inside the fine map's
    // volume (fine: its view-projection) at least `margin` (a share of its half side)
    // from its sides: their shadows fall inside its square, where the fine map answers
    // (the player's vehicle, near the camera, is most of the coarse map's triangles).
    // The coarse map is read again in the next frame, with the fine map moved by then;
    // the margin covers that move (the coarse map is drawn afresh past 5 % of the shadow
    // radius).
    void leaveOutOfCoarse(const Mat4& fine, float margin) {
        if (margin >= 1) return;
        size_t kept = 0;
        for (const DrawItem& d : coarseCasters) {
            Vec3 c, e;
            worldBounds(*d.mesh, d.model, c, e);
            const Vec3 lc = Vec3(fine * Vec4(c, 1));
            const Vec3 le = glm::abs(Vec3(fine[0])) * e.x + glm::abs(Vec3(fine[1])) * e.y + glm::abs(Vec3(fine[2])) * e.z;
            const bool inside = std::abs(lc.x) + le.x < 1 - margin && std::abs(lc.y) + le.y < 1 - margin &&
                                std::abs(lc.z) + le.z < 1;
            if (!inside) coarseCasters[kept++] = d;
        }
        coarseCasters.resize(kept);
    }

    // The fine map's casters, then the coarse map's, into the instance buffer.
    void uploadCasters() {
        instanceData.clear();
        for (auto& d : fineCasters) instanceData.push_back(d.model);
        for (auto& d : coarseCasters) instanceData.push_back(d.model);
        uploadInstances();
    }

    // fast: the fine map round the main camera's near ground (nearRadius) and the
    // coarse one over the frame's shadow sphere, else the one map of the full filter.
    void shadowPass(const RenderFrame& f, int mapSize, bool fast, float nearRadius) {
        shadowOn = false;
        if (f.shadowLight < 0 || f.shadowRadius <= 0) return;
        auto main = std::find_if(f.views.begin(), f.views.end(), [](const CameraView& v) { return !v.clearDepthOnly; });
        if (main == f.views.end()) return;
        Vec3 dir = f.lights[size_t(f.shadowLight)].direction;
        Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
        Mat4 coarse = lightViewProjection(f.shadowCentre, f.shadowRadius, dir, mapSize);
        shadowMatrix = bias * coarse;

        // Each map draws only the casters inside its own volume: the fine one holds a
        // few metres round the camera, and what lies beside a map throws nothing onto it.
        castersInside(f.shadowCasters, coarse, coarseCasters);
        fineCasters.clear();
        fastShadows = fast;
        if (fast) {
            const bool fresh = ensureCascadeMaps(mapSize);
            // The coarse map reaches past the fine one to the far shadows, where a
            // caster moves a few centimetres between two frames: it is drawn every
            // other frame and read with the matrix it was drawn with, which halves the
            // shadow pass of a software rasteriser. Drawn again at once for a new
            // light, a camera that jumped or a frame that does not follow the last one.
            const bool coarseDue = fresh || (frameNo & 1) || coarseFrame + 1 != frameNo || coarseLight != dir ||
                                   coarseRadius != f.shadowRadius ||
                                   glm::length(coarseCentre - f.shadowCentre) > 0.05f * f.shadowRadius;
            if (coarseDue) {
                coarseDrawn = coarse;
                coarseLight = dir;
                coarseCentre = f.shadowCentre;
                coarseRadius = f.shadowRadius;
            } else {
                shadowMatrix = bias * coarseDrawn;
            }
            coarseFrame = frameNo;
            float r = std::clamp(nearRadius, 1.0f, f.shadowRadius);
            const Vec3 fineCentre = main->position + main->forward * r;
            // The fine map reaches along the light at least as deep as the coarse one:
            // a point inside its square then never needs the coarse map, so what throws
            // its shadow only there can be left out of the coarse one (below).
            const float deeper = glm::dot(coarseCentre - fineCentre, dir) + coarseRadius - r;
            Mat4 fine = lightViewProjection(fineCentre, r, dir, mapSize, deeper);
            // Same light axes, so the map from coarse to fine coordinates is a scale
            // and an offset per axis.
            Mat4 m = bias * fine * glm::inverse(shadowMatrix);
            nearScale = {m[0][0], m[1][1], m[2][2]};
            nearOffset = Vec3(m[3]);
            nearInner = 0.5f - 1.0f / float(mapSize);
            castersInside(coarseCasters, fine, fineCasters);
            if (coarseDue)
                leaveOutOfCoarse(fine, (0.05f * f.shadowRadius + 0.5f) / r);
            else
                coarseCasters.clear();
            uploadCasters();
            glBindFramebuffer(GL_FRAMEBUFFER, cascadeFbo[0]);
            drawCasters(fineCasters, 0, fine, mapSize, true);
            if (coarseDue) {
                glBindFramebuffer(GL_FRAMEBUFFER, cascadeFbo[1]);
                drawCasters(coarseCasters, fineCasters.size(), coarse, mapSize, true);
            }
        } else {
            uploadCasters();
            ensureShadowMap(mapSize);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            drawCasters(coarseCasters, 0, coarse, mapSize, false);
        }
        stats.shadowCasters = int(fineCasters.size() + coarseCasters.size());
        shadowOn = true;
    }

    // Binds the variant the material needs (with the view's uniforms the first time in
    // this view) and sets the material's own uniforms and texture.
    void setMaterial(const Material& m, const std::shared_ptr<Texture>& tex, const RenderFrame& f, const CameraView& v,
                     bool receives, bool seeThrough = false) {
        GLuint t = tex ? texture(tex) : 0;
        const bool water = m.water && m.lit;
        int key = (t && !water ? kTextured : 0) | (m.lit ? kLit : 0) | (water ? kWater : 0) |
                  (m.lit && shadowOn && receives ? kShadowed | (fastShadows ? kFastShadow : 0) : 0);
        if (seeThrough && !water && v.seeThrough.on) key |= kSeeThrough;
        Program& p = mesh[key];
        if (key != meshInUse) {
            glUseProgram(p.id);
            meshInUse = key;
            if (!(sceneSet & (uint64_t(1) << key))) {
                sceneUniforms(p, f, v);
                sceneSet |= uint64_t(1) << key;
            }
        }
        glUniform4f(p["uColor"], m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform3f(p["uEmission"], m.emission.r, m.emission.g, m.emission.b);
        glUniform1f(p["uVariation"], m.variation);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t);
    }

    void drawSky(const RenderFrame& f, const CameraView& v) {
        static const Material fallback;
        const Material& m = f.settings.skybox ? *f.settings.skybox : fallback;
        GLuint t = texture(m.texture);
        Program& sky = this->sky[t ? 1 : 0];
        glUseProgram(sky.id);
        Mat4 inv = glm::inverse(v.viewProjection);
        glUniformMatrix4fv(sky["uInvViewProj"], 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky["uTop"], 1, glm::value_ptr(rgb(m.skyTop)));
        glUniform3fv(sky["uHorizon"], 1, glm::value_ptr(rgb(m.skyHorizon)));
        glUniform3fv(sky["uBottom"], 1, glm::value_ptr(rgb(m.skyBottom)));
        glUniform3fv(sky["uTint"], 1, glm::value_ptr(rgb(m.color)));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t);
        glUniform1i(sky["uTex"], 0);
        Vec3 sunDir{0, -1, 0}, sunColor{0, 0, 0};
        if (!f.lights.empty()) {
            sunDir = f.lights[0].direction;
            sunColor = glm::min(f.lights[0].color, Vec3(1.5f));
        }
        glUniform3fv(sky["uSunDir"], 1, glm::value_ptr(sunDir));
        glUniform3fv(sky["uSunColor"], 1, glm::value_ptr(sunColor));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        drew(1);
        glDepthMask(GL_TRUE);
        meshInUse = -1;
    }

    void sceneUniforms(Program& mesh, const RenderFrame& f, const CameraView& v) {
        glUniformMatrix4fv(mesh["uViewProj"], 1, GL_FALSE, glm::value_ptr(v.viewProjection));
        glUniformMatrix4fv(mesh["uShadowMatrix"], 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        glUniform3fv(mesh["uCamPos"], 1, glm::value_ptr(v.position));
        int n = std::min(int(f.lights.size()), kMaxLights);
        Vec3 dirs[kMaxLights], cols[kMaxLights];
        for (int i = 0; i < n; ++i) {
            dirs[i] = f.lights[size_t(i)].direction;
            cols[i] = f.lights[size_t(i)].color;
        }
        const RenderSettings& s = f.settings;
        const bool linear = s.linearLighting;
        // Light written as the screen shows it, squared into linear light.
        auto lin = [linear](Vec3 c) { return linear ? c * c : c; };
        for (int i = 0; i < n; ++i) cols[i] = lin(cols[i]);
        glUniform1i(mesh["uLightCount"], n);
        if (n) {
            glUniform3fv(mesh["uLightDir[0]"], n, glm::value_ptr(dirs[0]));
            glUniform3fv(mesh["uLightColor[0]"], n, glm::value_ptr(cols[0]));
        }
        bool flat = s.ambientMode == RenderSettings::AmbientMode::Flat;
        glUniform3fv(mesh["uAmbSky"], 1, glm::value_ptr(lin(rgb(flat ? s.ambientLight : s.ambientSky))));
        glUniform3fv(mesh["uAmbEquator"], 1, glm::value_ptr(lin(rgb(flat ? s.ambientLight : s.ambientEquator))));
        glUniform3fv(mesh["uAmbGround"], 1, glm::value_ptr(lin(rgb(flat ? s.ambientLight : s.ambientGround))));
        glUniform1f(mesh["uLinear"], linear ? 1.0f : 0.0f);
        glUniform1f(mesh["uExposure"], s.exposure);
        glUniform3fv(mesh["uFogColor"], 1, glm::value_ptr(fogColour(s)));
        if (s.fog)
            glUniform2f(mesh["uFogRange"], s.fogStart, std::max(s.fogEnd, s.fogStart + 1e-3f));
        else
            glUniform2f(mesh["uFogRange"], 1e30f, 2e30f);
        glUniform1i(mesh["uShadowLight"], shadowOn && f.shadowLight < kMaxLights ? f.shadowLight : -1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowOn && !fastShadows ? shadowTex : 0);
        glUniform1i(mesh["uShadowMap"], 1);
        glUniform1f(mesh["uShadowTexel"], shadowSize ? 1.0f / float(shadowSize) : 0.0f);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D_ARRAY, shadowOn && fastShadows ? cascadeTex : 0);
        glUniform1i(mesh["uShadowMaps"], 2);
        glUniform3fv(mesh["uNearScale"], 1, glm::value_ptr(nearScale));
        glUniform3fv(mesh["uNearOffset"], 1, glm::value_ptr(nearOffset));
        glUniform1f(mesh["uNearInner"], nearInner);
        glUniform1i(mesh["uTex"], 0);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, variationTex);
        glUniform1i(mesh["uVariationTex"], 3);
        // The water's clock and the sky it reflects (the fog's colour where the sky is a
        // picture).
        glUniform1f(mesh["uTime"], float(std::fmod(f.time, 3600.0)));
        const Material* sky = s.skybox.get();
        const bool gradient = sky && sky->sky && !sky->texture;
        glUniform3fv(mesh["uSkyTop"], 1, glm::value_ptr(gradient ? rgb(sky->skyTop) : fogColour(s)));
        glUniform3fv(mesh["uSkyHorizon"], 1, glm::value_ptr(gradient ? rgb(sky->skyHorizon) : fogColour(s)));
        const SeeThroughCone& c = v.seeThrough;
        glUniform3fv(mesh["uFadeEye"], 1, glm::value_ptr(c.eye));
        glUniform4f(mesh["uFadeAxis"], c.axis.x, c.axis.y, c.axis.z, c.front);
        glUniform3fv(mesh["uFadeSide"], 1, glm::value_ptr(c.side));
        glUniform3fv(mesh["uFadeUp"], 1, glm::value_ptr(c.up));
        glUniform2fv(mesh["uFadeSize"], 1, glm::value_ptr(c.halfSize));
    }

    std::shared_ptr<Texture> textureOf(const DrawItem& d) {
        // The material is kept alive by its renderer for the frame; its texture pointer
        // is the one the frame holds.
        return d.material->texture;
    }

    // Whether any of the item's bounds lies on the shadow map (the coarse one holds the
    // fine one): the rest is drawn without the shadow look-up, which would find none.
    bool onShadowMap(const DrawItem& d) const {
        if (!shadowOn) return false;
        Vec3 c, e;
        worldBounds(*d.mesh, d.model, c, e);
        Vec3 sc = Vec3(shadowMatrix * Vec4(c, 1));
        Vec3 se = glm::abs(Vec3(shadowMatrix[0])) * e.x + glm::abs(Vec3(shadowMatrix[1])) * e.y +
                  glm::abs(Vec3(shadowMatrix[2])) * e.z;
        return std::abs(sc.x - 0.5f) - se.x < 0.5f && std::abs(sc.y - 0.5f) - se.y < 0.5f;
    }

    void drawItems(const RenderFrame& f, const CameraView& v, const std::vector<DrawItem>& items, size_t base, bool group) {
        const Frustum view(v.viewProjection);
        receives.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) receives[i] = onShadowMap(items[i]);
        auto same = [&](const DrawItem& a, const DrawItem& b) {
            return group && a.mesh == b.mesh && a.submesh == b.submesh && a.material == b.material &&
                   a.seeThrough == b.seeThrough &&
                   receives[size_t(&a - items.data())] == receives[size_t(&b - items.data())];
        };
        const Material* current = nullptr;
        bool currentReceives = false, currentSeeThrough = false;
        batches(items, base, same, [&](const DrawItem& d, size_t first, size_t count) {
            GpuMesh& g = meshes[d.mesh];
            if (!g.vao || d.submesh >= g.ranges.size()) return;
            bool r = receives[first - base];
            if (d.material != current || r != currentReceives || d.seeThrough != currentSeeThrough) {
                setMaterial(*d.material, textureOf(d), f, v, r, d.seeThrough);
                current = d.material;
                currentReceives = r;
                currentSeeThrough = d.seeThrough;
            }
            stats.triangles += drawSubmeshes(g, d.submesh, 1, first, count, d.model, view);
            stats.instances += int(count);
        }, group);
    }

    void particles(const CameraView& v) {
        if (v.particles.empty()) return;
        glUseProgram(particle.id);
        glUniformMatrix4fv(particle["uViewProj"], 1, GL_FALSE, glm::value_ptr(v.viewProjection));
        glUniform3fv(particle["uCamPos"], 1, glm::value_ptr(v.position));
        Vec3 camUp = v.camera->transform().up();
        glUniform3fv(particle["uCamUp"], 1, glm::value_ptr(camUp));
        glBindVertexArray(particleVao);
        for (const ParticleEmitter* e : v.particles) {
            if (e->particles().empty()) continue;
            Mat4 m = e->transform().worldMatrix();
            Mat4 rot = Mat4(glm::mat3(m));
            particleData.clear();
            for (auto& p : e->particles()) {
                particleData.push_back(Vec3(m * Vec4(p.position, 1)));
                particleData.push_back(Vec3(rot * Vec4(p.velocity, 0)));
            }
            glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleData.size() * sizeof(Vec3)), particleData.data(), GL_STREAM_DRAW);
            glUniform1f(particle["uSize"], e->size);
            glUniform1f(particle["uStretch"], e->stretch);
            glUniform4f(particle["uColor"], e->color.r, e->color.g, e->color.b, e->color.a);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(e->particles().size()));
            ++stats.drawCalls;
            stats.particles += int(e->particles().size());
            drew(2 * int64_t(e->particles().size()));
        }
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::ready() const { return impl_->mesh[0].id != 0; }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }
const RenderFrame& Renderer::lastFrame() const { return impl_->frame; }

bool Renderer::init(std::string& error) {
    Impl& I = *impl_;
    struct {
        Program& p;
        const char *vs, *fs;
        std::string defines;
    } programs[] = {{I.shadow, kShadowVertex, kShadowFragment, ""},
                    {I.sky[0], kSkyVertex, kSkyFragment, "#define TEXTURED 0\n"},
                    {I.sky[1], kSkyVertex, kSkyFragment, "#define TEXTURED 1\n"},
                    {I.particle, kParticleVertex, kParticleFragment, ""},
                    {I.smooth, kSmoothVertex, kSmoothFragment, ""}};
    for (auto& p : programs) {
        p.p.id = link(p.vs, p.fs, p.defines.c_str(), error);
        if (!p.p.id) return false;
    }
    I.software = isSoftwareRasteriser(driverName());
    glGetIntegerv(GL_MAX_SAMPLES, &I.maxSamples);
    // The mesh variants last: ready() asks for the first one.
    const bool full = lookTier() == LookTier::Full;
    const int waterDetail = full ? 2 : 1;
    I.minFilter = full ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    if (full) {
        const int size = 64;
        std::vector<uint8_t> px = variationPixels(size);
        glGenTextures(1, &I.variationTex);
        glBindTexture(GL_TEXTURE_2D, I.variationTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (hasAnisotropicFiltering()) {
            GLfloat most = 1;
            glGetFloatv(kMaxAnisotropyAll, &most);
            I.anisotropy = std::min(8.0f, std::max(1.0f, float(most)));
        }
    }
    for (int key = kMeshVariants - 1; key >= 0; --key) {
        if (!meshVariantExists(key)) continue;
        I.mesh[key].id = link(kMeshVertex, kMeshFragment, meshDefines(key, waterDetail, full, !full).c_str(), error);
        if (!I.mesh[key].id) return false;
    }
    glGenVertexArrays(1, &I.emptyVao);
    glGenBuffers(1, &I.instanceVbo);
    glGenVertexArrays(1, &I.particleVao);
    glGenBuffers(1, &I.particleVbo);
    glBindVertexArray(I.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), nullptr);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), (void*)sizeof(Vec3));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
    // The software rasteriser's bins are made and freed every frame: keep their pages.
    if (I.software && retainFreedHeap())
        Log::write("software rasteriser: freed heap kept for the next frames");
    return true;
}

Renderer::LookTier Renderer::lookTier() const {
    if (look != LookTier::Auto) return look;
    // In the browser the name is the unmasked renderer's: a phone's graphics chip gets
    // the full tier, a software WebGL (SwiftShader) the fast one.
    return impl_->software ? LookTier::Fast : LookTier::Full;
}

float Renderer::resolveRenderScale(float wanted, const std::string& glRenderer) {
    if (wanted > 0) return wanted;
    // On a software rasteriser most of the frame is the 3D picture's pixels: measured in
    // headless chromium on SwiftShader (mission 1 at 1280x720, the main view's pixels
    // cut to a few: the GPU process's work per frame fell to a third) and under llvmpipe
    // (missions 1, 5, 9 at 1280x720: 64, 47, 70 ms of CPU a frame at full size, 55, 40,
    // 54 ms at three quarters). A graphics chip draws it at full size.
    return isSoftwareRasteriser(glRenderer) ? kSoftwareRenderScale : 1.0f;
}

Renderer::Antialias Renderer::antialiasTier() const {
    if (antialias != Antialias::Auto) return antialias;
    // Resolving a multisampled picture into an OpenGL ES window asks for formats that
    // match exactly; the pass has no such condition.
    if (lookTier() == LookTier::Full && impl_->maxSamples >= 4 && isDesktopGl()) return Antialias::Multisample;
    // On a software rasteriser the pass costs about a tenth of the frame rate (measured
    // at 1280x720, mission 1): that tier keeps today's frame, the pass is asked for.
    if (impl_->software) return Antialias::Off;
    return Antialias::Post;
}

bool Renderer::parseAntialias(const std::string& word, Antialias& out) {
    static const std::pair<const char*, Antialias> names[] = {
        {"auto", Antialias::Auto}, {"msaa", Antialias::Multisample}, {"post", Antialias::Post}, {"off", Antialias::Off}};
    for (auto& [n, a] : names)
        if (word == n) {
            out = a;
            return true;
        }
    return false;
}

bool Renderer::isSoftwareRasteriser(const std::string& glRenderer) {
    std::string lower = glRenderer;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "swiftshader"})
        if (lower.find(software) != std::string::npos) return true;
    return false;
}

#ifdef __EMSCRIPTEN__
// A browser calls every GPU "WebKit WebGL" (GL_RENDERER); the name of the driver
// under it is the unmasked renderer, where the browser tells it.
EM_JS(void, tc_web_unmasked_renderer, (char* out, int size), {
    let name = "";
    try {
        const info = GLctx.getExtension("WEBGL_debug_renderer_info");
        if (info) name = GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) || "";
        if (!name) name = GLctx.getParameter(GLctx.RENDERER) || "";
    } catch (e) {
    }
    stringToUTF8(name, out, size);
});
#endif

std::string Renderer::driverName() {
#ifdef __EMSCRIPTEN__
    char name[256] = {};
    tc_web_unmasked_renderer(name, int(sizeof name));
    return name;
#else
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
#endif
}

namespace {
// The settings resolved for a driver already known to be software or not (the name is
// read once, at init).
Renderer::ShadowQuality tierFor(Renderer::ShadowQuality wanted, bool software) {
    if (wanted != Renderer::ShadowQuality::Auto) return wanted;
    return software ? Renderer::ShadowQuality::Fast : Renderer::ShadowQuality::Full;
}

int flushIntervalFor(int wanted, bool software) {
    if (wanted >= 0) return wanted;
    return software ? Renderer::kSoftwareFlushEvery : 0;
}
}  // namespace

Renderer::ShadowQuality Renderer::resolveShadowQuality(ShadowQuality wanted, const std::string& glRenderer) {
    return tierFor(wanted, isSoftwareRasteriser(glRenderer));
}

int Renderer::resolveFlushEvery(int wanted, const std::string& glRenderer) {
    return flushIntervalFor(wanted, isSoftwareRasteriser(glRenderer));
}

int Renderer::flushInterval() const { return flushIntervalFor(flushEvery, impl_->software); }

Renderer::ShadowQuality Renderer::shadowTier() const { return tierFor(shadowQuality, impl_->software); }

bool Renderer::parseShadowQuality(const std::string& word, ShadowQuality& out) {
    static const std::pair<const char*, ShadowQuality> names[] = {
        {"auto", ShadowQuality::Auto}, {"full", ShadowQuality::Full}, {"fast", ShadowQuality::Fast}};
    for (auto& [n, q] : names)
        if (word == n) {
            out = q;
            return true;
        }
    return false;
}

void Renderer::render(Scene& scene, int x, int y, int width, int height) {
    if (x == 0 && y == 0) return render(scene, width, height);
    if (!ready() || width <= 0 || height <= 0) return;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    impl_->frame.shadowDistance = shadows ? shadowDistance : 0;
    impl_->frame.build(scene, width, height);
    for (CameraView& v : impl_->frame.views) {
        v.viewport[0] += x;
        v.viewport[1] += y;
    }
    // Drawn into part of the target: at full size (the stretch covers the whole target).
    const float scale = renderScale;
    renderScale = 1;
    draw(impl_->frame, width, height);
    renderScale = scale;
    glViewport(0, 0, x + width, y + height);
}

void Renderer::scaledSize(float scale, int width, int height, int& outWidth, int& outHeight) {
    scale = std::clamp(scale, 0.25f, 1.0f);
    outWidth = scale < 1 ? std::max(1, int(std::lround(float(width) * scale))) : width;
    outHeight = scale < 1 ? std::max(1, int(std::lround(float(height) * scale))) : height;
}

void Renderer::render(Scene& scene, int width, int height) {
    if (!ready() || width <= 0 || height <= 0) return;
    auto t0 = std::chrono::steady_clock::now();
    impl_->frame.shadowDistance = shadows ? shadowDistance : 0;
    impl_->frame.build(scene, width, height);
    impl_->stats.gatherMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    draw(impl_->frame, width, height);
}

void Renderer::draw(const RenderFrame& f, int width, int height) {
    Impl& I = *impl_;
    if (!ready()) return;
    auto t0 = std::chrono::steady_clock::now();
    double gather = I.stats.gatherMs;
    I.stats = {};
    I.stats.gatherMs = gather;
    ++I.frameNo;

    I.flushDraws = flushInterval();
    I.flushTriangles = flushTriangles;
    I.drawsSinceFlush = 0;
    I.trianglesSinceFlush = 0;

    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    for (auto& m : f.meshes) I.upload(m);

    if (shadows && f.shadowLight >= 0)
        I.shadowPass(f, shadowMapSize, shadowTier() == ShadowQuality::Fast, nearShadowRadius);
    else
        I.shadowOn = false;
    // The 3D picture goes off screen first when its edges are to be smoothed.
    // Or when it is drawn smaller and stretched: then smoothed by the pass if any
    // smoothing is asked for (a multisampled picture cannot be stretched as it resolves).
    int drawW = width, drawH = height;
    scaledSize(renderScale, width, height, drawW, drawH);
    const bool scaled = (drawW != width || drawH != height) && !f.views.empty();
    Antialias aa = antialiasTier();
    if (scaled && aa == Antialias::Multisample) aa = Antialias::Post;
    GLuint drawTarget = GLuint(target);
    if ((aa != Antialias::Off || scaled) && !f.views.empty() &&
        I.ensureSceneTarget(drawW, drawH, aa == Antialias::Multisample ? std::min(4, I.maxSamples) : 0))
        drawTarget = I.sceneFbo;
    // The views' rectangles in the picture as drawn.
    const bool shrunk = scaled && drawTarget != GLuint(target);
    auto rect = [&](const int* r, int out[4]) {
        for (int k = 0; k < 4; ++k) out[k] = r[k];
        if (!shrunk) return;
        const float sx = float(drawW) / float(width), sy = float(drawH) / float(height);
        const int x0 = int(std::lround(float(r[0]) * sx)), y0 = int(std::lround(float(r[1]) * sy));
        out[0] = x0;
        out[1] = y0;
        out[2] = int(std::lround(float(r[0] + r[2]) * sx)) - x0;
        out[3] = int(std::lround(float(r[1] + r[3]) * sy)) - y0;
    };
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget);
    if (drawTarget != GLuint(target)) {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, I.sceneW, I.sceneH);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_SCISSOR_TEST);
    if (f.views.empty()) {
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : f.views) {
        int r[4];
        rect(v.viewport, r);
        glViewport(r[0], r[1], r[2], r[3]);
        glScissor(r[0], r[1], r[2], r[3]);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);

        I.instanceData.clear();
        for (auto& d : v.opaque) I.instanceData.push_back(d.model);
        for (auto& d : v.transparent) I.instanceData.push_back(d.model);
        I.uploadInstances();

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // The view matrix mirrors z, which turns outward faces clockwise on screen.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        I.meshInUse = -1;
        I.sceneSet = 0;
        I.drawItems(f, v, v.opaque, 0, true);
        // The sky fills what the opaque objects left, under the transparent ones.
        if (!v.clearDepthOnly) I.drawSky(f, v);

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (!v.transparent.empty()) {
            glEnable(GL_CULL_FACE);
            I.drawItems(f, v, v.transparent, v.opaque.size(), false);
        }
        glDisable(GL_CULL_FACE);
        I.particles(v);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    if (drawTarget != GLuint(target)) I.presentScene(GLuint(target), width, height, aa != Antialias::Off);

    // Leave the state the way the user-interface pass expects to find it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    I.evict();
    I.stats.submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace tc
