#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderQueue.h"

namespace tc {

class Scene;

// Draws a scene with OpenGL 3.3 core (shaders kept within what OpenGL ES 3 accepts):
// sky, sun shadows, lit and unlit materials, hemisphere or flat ambient light, linear
// fog, transparency, particles. Objects that share a mesh and a material are drawn
// with one instanced call. Needs a current OpenGL context for init, render and the
// destructor.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders and makes the buffers; false with a message when it cannot.
    bool init(std::string& error);
    bool ready() const;

    // Draws every enabled camera of the scene into the bound framebuffer of
    // width x height pixels.
    void render(Scene& scene, int width, int height);
    // The same into the part of the framebuffer from (x, y) (pixels from its bottom left)
    // of width x height, the rest cleared to black: the 3D view beside a banner's strip.
    void render(Scene& scene, int x, int y, int width, int height);
    // Draws an already gathered frame.
    void draw(const RenderFrame& frame, int width, int height);

    struct Stats {
        int drawCalls = 0;     // instanced calls count once
        int instances = 0;     // objects (sub-meshes) drawn, shadow pass included
        int shadowCasters = 0; // casters drawn into the shadow maps (the fast tier's two counted apart)
        int particles = 0;
        int flushes = 0;       // hand-overs to the driver within the frame (flushEvery)
        int64_t triangles = 0;        // sent to the rasteriser in the camera views
        int64_t shadowTriangles = 0;  // and into the shadow maps
        double gatherMs = 0;   // CPU time to gather and sort the frame
        double submitMs = 0;   // CPU time to issue the OpenGL calls
    };
    const Stats& stats() const;
    const RenderFrame& lastFrame() const;

    bool shadows = true;
    int shadowMapSize = 1024;  // the software rasteriser pays for every texel
    float shadowDistance = 90;

    // How sun shadows are filtered. Full: one map over the whole shadow distance, nine
    // comparisons per pixel weighed into a soft edge. Fast: two maps, a fine one round
    // the camera's near ground and the coarse one, one comparison with the nearest
    // texel per pixel (a software rasteriser pays for every texture read). Auto picks Fast on a
    // software rasteriser and Full on a graphics card.
    enum class ShadowQuality { Auto, Full, Fast };
    ShadowQuality shadowQuality = ShadowQuality::Auto;
    // Half the side of the fine map's square, metres (the Fast tier).
    float nearShadowRadius = 16;
    // The tier drawn with: the setting, or for Auto what the driver's name says.
    ShadowQuality shadowTier() const;
    // Auto resolved for a driver that calls itself glRenderer (GL_RENDERER).
    static ShadowQuality resolveShadowQuality(ShadowQuality wanted, const std::string& glRenderer);
    // "auto", "full", "fast"; false for any other word.
    static bool parseShadowQuality(const std::string& word, ShadowQuality& out);
    // Whether the driver that calls itself glRenderer draws on the CPU.
    static bool isSoftwareRasteriser(const std::string& glRenderer);
    // The current context's driver: GL_RENDERER, or in a browser the unmasked renderer
    // under its "WebKit WebGL".
    static std::string driverName();

    // How much of the look's extra work is done (the water's waves, the smoothing of
    // edges). Full on a graphics card, in the browser too; Fast, the cheaper form of
    // each, on a software rasteriser (llvmpipe, or SwiftShader's WebGL). Chosen at init.
    enum class LookTier { Auto, Full, Fast };
    LookTier look = LookTier::Auto;
    LookTier lookTier() const;

    // Smoothing of the 3D picture's edges (the user interface, drawn afterwards, is not
    // touched). Multisample: four samples a pixel, resolved into the target (desktop
    // OpenGL). Post: one pass over the finished picture that blends along the edges it
    // finds, six texture reads a pixel. Auto: multisampling on the Full tier where the
    // driver offers four samples, none on a software rasteriser (where the pass costs
    // about a tenth of the frame rate), else the pass. Off by default; the game asks
    // for Auto.
    enum class Antialias { Auto, Multisample, Post, Off };
    Antialias antialias = Antialias::Off;
    Antialias antialiasTier() const;
    // "auto", "msaa", "post", "off"; false for any other word.
    static bool parseAntialias(const std::string& word, Antialias& out);

    // The 3D picture drawn at this share of the target's width and height (0.25 to 1)
    // and stretched over it with bilinear filtering (with the edge pass when it is on);
    // the user interface, drawn afterwards, keeps the full size. 1: drawn at full size.
    float renderScale = 1;
    // The share a window takes: one asked for (> 0) as it is; for 0, what the driver
    // that calls itself glRenderer can draw: 0.75 on a software rasteriser (llvmpipe, or
    // SwiftShader in the browser), where the 3D picture's pixels are most of the frame;
    // 1 on a graphics chip.
    static constexpr float kSoftwareRenderScale = 0.75f;
    static float resolveRenderScale(float wanted, const std::string& glRenderer);
    // The size the 3D picture is drawn at for a width x height target.
    static void scaledSize(float scale, int width, int height, int& outWidth, int& outHeight);

    // A software rasteriser collects a frame's calls and rasterises them on its threads
    // only when told to flush, so the calling thread and those threads would take
    // turns. Handing over every flushEvery draw calls (or flushTriangles triangles,
    // whichever comes first) lets them work side by side. 0: never within a frame;
    // -1: kSoftwareFlushEvery on a software rasteriser, never on a graphics card.
    static constexpr int kSoftwareFlushEvery = 20;
    int flushEvery = -1;
    int64_t flushTriangles = 20000;
    // The interval drawn with: the setting, or for -1 what the driver's name says.
    int flushInterval() const;
    static int resolveFlushEvery(int wanted, const std::string& glRenderer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tc
