// Frames per second of a large scene at 1280 x 720 and the renderer's CPU time per
// frame. Needs a display (Xvfb with LIBGL_ALWAYS_SOFTWARE=1 measures the software
// rasteriser). The scene is generated (about 2,000 objects) unless TC_BENCH_SCENE
// names a scene of the content folder (TC_BENCH_CONTENT, default content/), for
// example TC_BENCH_SCENE=Level1. TC_BENCH_SHADOWS=full|fast|auto chooses the shadow
// filter (default auto: fast under a software rasteriser); TC_BENCH_FLUSH=N hands the
// calls to the driver every N draws (0 never; default: the renderer's own choice) and
// TC_BENCH_FLUSH_TRIANGLES every so many triangles; TC_BENCH_SECONDS runs a
// loaded scene that many game seconds first. Under
// valgrind --tool=callgrind --instr-atstart=no only the timed frames are counted (with
// LP_NUM_THREADS=0 the rasteriser's work is on the calling thread and counted too).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"

using namespace tc;

namespace {

constexpr int kW = 1280, kH = 720;

// A town: blocks of houses along a grid of streets, trees, lamp posts, parked cars,
// a sun with shadows, fog, rain, and a camera at street level down the main road.
std::unique_ptr<Scene> generatedTown() {
    auto s = std::make_unique<Scene>("BenchTown");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<std::shared_ptr<Material>> paints;
    const Color colours[] = {{0.8f, 0.25f, 0.2f, 1}, {0.9f, 0.8f, 0.3f, 1}, {0.85f, 0.85f, 0.8f, 1},
                             {0.3f, 0.45f, 0.8f, 1}, {0.5f, 0.35f, 0.25f, 1}, {0.4f, 0.6f, 0.4f, 1}};
    for (auto c : colours) {
        auto m = std::make_shared<Material>();
        m->color = c;
        paints.push_back(m);
    }
    auto mat = [](Color c) {
        auto m = std::make_shared<Material>();
        m->color = c;
        return m;
    };
    auto grass = mat({0.35f, 0.6f, 0.25f, 1}), road = mat({0.2f, 0.2f, 0.22f, 1}), bark = mat({0.4f, 0.25f, 0.12f, 1}),
         leaves = mat({0.2f, 0.5f, 0.2f, 1}), metal = mat({0.6f, 0.6f, 0.65f, 1});
    auto glow = mat({0.1f, 0.1f, 0.1f, 1});
    glow->emission = {1, 0.8f, 0.4f, 1};
    auto box = MeshFactory::box(), sphere = MeshFactory::sphere(), cyl = MeshFactory::cylinder();
    auto put = [&](const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, Vec3 at, Vec3 scale) {
        auto& o = s->createObject(name);
        o.transform().setPosition(at);
        o.transform().setLocalScale(scale);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.materials = {std::move(m)};
    };
    put("Ground", MeshFactory::plane(), grass, {0, 0, 200}, {60, 1, 60});
    int n = 0;
    for (int bx = -4; bx <= 4; ++bx)
        for (int bz = 0; bz < 12; ++bz) {
            float cx = bx * 40.0f, cz = bz * 40.0f;
            put("Street" + std::to_string(n), box, road, {cx, 0.01f, cz + 20}, {40, 0.02f, 8});
            for (int h = 0; h < 8; ++h) {  // houses round the block
                float a = h * 0.785f;
                float height = 4 + 14 * u(rng);
                put("House" + std::to_string(n) + "_" + std::to_string(h), box, paints[size_t(u(rng) * 5.99f)],
                    {cx + 11 * std::cos(a), height / 2, cz + 11 * std::sin(a)}, {6, height, 6});
            }
            put("Trunk" + std::to_string(n), cyl, bark, {cx + 17, 1.5f, cz + 17}, {0.3f, 1.5f, 0.3f});
            put("Crown" + std::to_string(n), sphere, leaves, {cx + 17, 3.8f, cz + 17}, {2.2f, 2.2f, 2.2f});
            put("Post" + std::to_string(n), cyl, metal, {cx - 17, 2, cz + 17}, {0.12f, 2, 0.12f});
            put("Lamp" + std::to_string(n), sphere, glow, {cx - 17, 4.1f, cz + 17}, {0.4f, 0.4f, 0.4f});
            put("Car" + std::to_string(n), box, paints[size_t(u(rng) * 5.99f)], {cx + 5, 0.7f, cz + 20}, {1.8f, 1.4f, 4});
            ++n;
        }
    auto& sun = s->createObject("Sun");
    sun.transform().setEulerAngles({40, -30, 0});
    sun.addComponent<Light>();
    auto& cam = s->createObject("Camera");
    cam.transform().setPosition({2, 3, -10});
    cam.transform().setEulerAngles({6, 0, 0});
    cam.addComponent<Camera>().farClip = 600;
    auto& rain = cam.addComponent<ParticleEmitter>();
    rain.rate = 800;
    for (int i = 0; i < 60; ++i) rain.simulate(1 / 60.0f);
    return s;
}

struct Bench {
    Window window;
    GLuint fbo = 0, rb[2] = {0, 0};
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Renderer> renderer;
    std::string error;

    static Bench& get() {
        static Bench b;
        return b;
    }

private:
    Bench() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        if (!window.open(o, error)) return;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(2, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kW, kH);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        renderer = std::make_unique<Renderer>();
        if (!renderer->init(error)) {
            renderer.reset();
            return;
        }
        const char* quality = std::getenv("TC_BENCH_SHADOWS");
        if (quality && *quality && !Renderer::parseShadowQuality(quality, renderer->shadowQuality)) {
            error = std::string("TC_BENCH_SHADOWS is auto, full or fast, not ") + quality;
            renderer.reset();
            return;
        }
        if (const char* n = std::getenv("TC_BENCH_FLUSH"); n && *n) renderer->flushEvery = std::atoi(n);
        if (const char* n = std::getenv("TC_BENCH_FLUSH_TRIANGLES"); n && *n) renderer->flushTriangles = std::atoll(n);
        engine = std::make_unique<Engine>(EngineOptions{true, 1});
        RenderSettings::reset();
        RenderSettings::current().fog = true;
        RenderSettings::current().fogStart = 60;
        RenderSettings::current().fogEnd = 450;
        const char* name = std::getenv("TC_BENCH_SCENE");
        if (name && *name) {
            const char* dir = std::getenv("TC_BENCH_CONTENT");
            const std::string content = dir && *dir ? dir : TC_SOURCE_DIR "/content";
            // As the game starts a level: its meshes from the content folder, the first mission chosen.
            MeshFactory::installMaker(content);
            Prefs::useMemory();
            Prefs::setInt("Selected_level", 1);
            SceneLoader(content).install(engine->scenes());
            if (!engine->scenes().loadNow(name)) error = std::string("cannot load the scene ") + name;
            // TC_BENCH_SECONDS: game seconds run before the timed frames (past a
            // mission's opening shot, the view is the player's camera at the start).
            const char* wait = std::getenv("TC_BENCH_SECONDS");
            if (error.empty() && wait && *wait) engine->runSeconds(std::atof(wait));
        } else {
            engine->scenes().replace(generatedTown());
        }
    }
};

Scene* ready(benchmark::State& state) {
    Bench& b = Bench::get();
    if (!b.renderer || !b.engine || !b.engine->scene()) {
        state.SkipWithError(("no OpenGL display: " + b.error).c_str());
        return nullptr;
    }
    return b.engine->scene();
}

void BM_RenderFrame(benchmark::State& state) {
    Scene* scene = ready(state);
    if (!scene) return;
    Bench& b = Bench::get();
    b.renderer->shadows = state.range(0) != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
    b.renderer->render(*scene, kW, kH);  // uploads outside the timing
    glFinish();
    double gather = 0, submit = 0;
    // Counted by callgrind: three more frames first, since the driver makes a program's
    // code the first time a state needs it (in the first frames, or from its disk cache,
    // which makes the count differ from run to run), and two frames a pass, since the
    // fast shadows' coarse map is drawn every other frame. Per frame: the count over
    // twice the passes.
    const int frames = RUNNING_ON_VALGRIND ? 2 : 1;
    for (int k = 0; k < 3 && frames > 1; ++k) {
        b.renderer->render(*scene, kW, kH);
        glFinish();
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        for (int k = 0; k < frames; ++k) {
            b.renderer->render(*scene, kW, kH);
            glFinish();  // count the rasteriser's work, not just the calls
        }
        gather += b.renderer->stats().gatherMs;
        submit += b.renderer->stats().submitMs;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    auto& st = b.renderer->stats();
    double it = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(it * frames, benchmark::Counter::kIsRate);
    state.counters["frames_per_pass"] = frames;
    state.counters["cpu_gather_ms"] = gather / it;
    state.counters["cpu_submit_ms"] = submit / it;
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["flushes"] = st.flushes;
    state.counters["objects_drawn"] = st.instances;
    state.counters["triangles"] = double(st.triangles);
    state.counters["shadow_triangles"] = double(st.shadowTriangles);
    state.counters["objects"] = double(scene->objectCount());
    state.counters["fast_shadows"] = b.renderer->shadowTier() == Renderer::ShadowQuality::Fast ? 1 : 0;
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(0)->ArgName("shadows")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The CPU half alone: gathering, culling and sorting what every camera sees.
void BM_GatherFrame(benchmark::State& state) {
    Scene* scene = ready(state);
    if (!scene) return;
    RenderFrame f;
    for (auto _ : state) {
        f.build(*scene, kW, kH);
        benchmark::DoNotOptimize(f.views.data());
    }
    state.counters["draw_items"] = double(f.drawItemCount());
    state.counters["shadow_casters"] = double(f.shadowCasters.size());
}
BENCHMARK(BM_GatherFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
