// Headless frame cost: every step of the frame (behaviours, routines, physics steps,
// the GUI pass) timed frame by frame, so the median and the 99th percentile can be
// read, not only the mean. Also scene loading from the request to the first frame,
// and how the frame cost grows with the number of traffic cars and of tagged objects
// on the radar.
//
//   bench_frame level MISSION FRAMES     Level1, the given mission underway
//   bench_frame menu FRAMES              Main_Menu
//   bench_frame load SCENE REPEATS [MISSION]   load request -> first frame
//   bench_frame traffic CARS FRAMES      generated roads with traffic cars
//   bench_frame radar TAGGED FRAMES      radar over tagged objects
//
// With --ui the frame also has the window game's user interface: the canvas laid out
// and handed the pointers in the input step, its draw list recorded after the GUI pass,
// and the notices' clock, on a 1280 x 720 screen (everything but the drawing itself).
//
// Every result is a line "figure KEY VALUE"; a run that cannot be made prints
// "unavailable KEY REASON" and exits 3. With --callgrind (run under
// valgrind --tool=callgrind --instr-atstart=no) only the timed frames are counted.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Assets.h"
#include "engine/core/Binding.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Notice.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/hud/RadarSystem.h"
#include "game/world/trafficcarScript.h"
#include "packages/paths/PathFollower.h"

using namespace tc;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kDt = 1.0 / 60.0;

std::string contentDir() {
    const char* dir = std::getenv("TC_BENCH_CONTENT");
    return dir && *dir ? dir : TC_SOURCE_DIR "/content";
}

bool sceneFileExists(const std::string& name) {
    return std::filesystem::exists(SceneLoader(contentDir()).sceneFile(name));
}

void figure(const std::string& key, double value) { std::printf("figure %s %.6g\n", key.c_str(), value); }

int unavailable(const std::string& key, const std::string& why) {
    std::printf("unavailable %s %s\n", key.c_str(), why.c_str());
    return 3;
}

bool g_withUi = false;

// A fresh process-like state: empty log and preferences, the game's first-run values.
std::unique_ptr<Engine> freshEngine(int mission) {
    Log::clear();
    Platform::reset();
    Prefs::useMemory();
    if (mission > 0) Prefs::setInt("Selected_level", mission);
    game::GameConstants::resetForNewProcess();
    auto e = std::make_unique<Engine>(EngineOptions{true, 1});
    if (g_withUi) {
        // As the window mode installs it (less the drawing backend, which needs GL).
        Platform::setScreenSize(1280, 720);
        UiSystem::reset();
        UiSystem::install(*e);
        e->frameEnd.push_back([] { Notice::update(Time::unscaledDeltaTime()); });
    }
    MeshFactory::installMaker(contentDir());  // as the game does: meshes from the content folder
    e->scenes().setBuildList({"Splash", "Main_Menu", "Level1"});
    SceneLoader(contentDir()).install(e->scenes(), [](const std::string& name, const std::vector<SceneIssue>& issues) {
        for (size_t i = 0; i < issues.size() && i < 5; ++i)
            std::fprintf(stderr, "scene %s: %s\n", name.c_str(), issues[i].text().c_str());
    });
    return e;
}

struct FrameTimes {
    std::vector<double> us;     // wall time of each frame
    std::vector<double> cpuUs;  // this thread's CPU time of each frame
    long physicsSteps = 0;
};

double threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

FrameTimes timeFrames(Engine& e, int frames, bool callgrind) {
    FrameTimes t;
    t.us.reserve(size_t(frames));
    t.cpuUs.reserve(size_t(frames));
    if (callgrind) CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) {
        const double c0 = threadCpuUs();
        auto a = Clock::now();
        e.frame(kDt);
        auto b = Clock::now();
        t.cpuUs.push_back(threadCpuUs() - c0);
        t.us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        t.physicsSteps += e.physicsStepsLastFrame();
    }
    if (callgrind) CALLGRIND_STOP_INSTRUMENTATION;
    return t;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void report(const std::string& key, const FrameTimes& t) {
    double sum = 0;
    for (double x : t.us) sum += x;
    figure(key + ".median_us", percentile(t.us, 0.5));
    figure(key + ".p99_us", percentile(t.us, 0.99));
    figure(key + ".mean_us", t.us.empty() ? 0 : sum / double(t.us.size()));
    figure(key + ".cpu_median_us", percentile(t.cpuUs, 0.5));
    figure(key + ".cpu_p99_us", percentile(t.cpuUs, 0.99));
    figure(key + ".frames", double(t.us.size()));
    figure(key + ".physics_steps_per_frame", t.us.empty() ? 0 : double(t.physicsSteps) / double(t.us.size()));
    Scene* scene = Engine::current() ? Engine::current()->scene() : nullptr;
    figure(key + ".objects", scene ? double(scene->objectCount()) : 0);
    if (auto* world = scene ? scene->findSystem<PhysicsWorld>() : nullptr) {
        figure(key + ".bodies", double(world->bodyCount()));
        figure(key + ".colliders", double(world->colliderCount()));
    }
}

// The objective dialog's OK, found as a player finds it: the active button bound to
// the controller's OK handler.
UIButton* okButton(Scene& scene) {
    UIButton* found = nullptr;
    for (SceneObject* o : scene.allObjects()) {
        auto* b = o->getComponent<UIButton>();
        if (!b || !o->activeInScene()) continue;
        for (const Binding& bd : b->onClick)
            if (bd.method == "Ok_dailoug_pressed") found = b;
    }
    return found;
}

int runLevel(int mission, int frames, bool callgrind) {
    const std::string key = "level1.m" + std::to_string(mission);
    if (!sceneFileExists("Level1")) return unavailable(key, "no Level1");
    auto e = freshEngine(mission);
    if (!e->scenes().loadNow("Level1")) return unavailable(key, "Level1 does not load");
    // The opening plays until the objective shows; OK starts the countdown.
    bool started = false;
    for (int i = 0; i < 60 * 30 && !started; ++i) {
        e->frame(kDt);
        if (UIButton* ok = okButton(*e->scene())) {
            ok->tap();
            started = true;
        }
    }
    if (!started) return unavailable(key, "no objective dialog within 30 s");
    e->runFrames(120, kDt);  // settle: vehicles on the ground, traffic moving
    FrameTimes t = timeFrames(*e, frames, callgrind);
    report(key, t);
    if (e->scenes().activeName() != "Level1") std::printf("note %s left Level1 during the run\n", key.c_str());
    return 0;
}

int runMenu(int frames, bool callgrind) {
    if (!sceneFileExists("Main_Menu")) return unavailable("main_menu", "no Main_Menu");
    auto e = freshEngine(0);
    if (!e->scenes().loadNow("Main_Menu")) return unavailable("main_menu", "Main_Menu does not load");
    e->runFrames(60, kDt);
    report("main_menu", timeFrames(*e, frames, callgrind));
    return 0;
}

// From the request (as the menu makes it, in the background) to the end of the first
// frame of the new scene, starting from an empty scene in a fresh engine each time.
int runLoad(const std::string& name, int repeats, int mission) {
    const std::string key = "load." + name;
    if (!sceneFileExists(name)) return unavailable(key, "no " + name);
    std::vector<double> ms;
    for (int r = 0; r < repeats; ++r) {
        auto e = freshEngine(mission);
        e->scenes().replace(std::make_unique<Scene>("Empty"));
        e->frame(kDt);
        auto a = Clock::now();
        e->scenes().loadInBackground(name);
        int guard = 0;
        do {
            e->frame(kDt);
        } while (e->scenes().activeName() != name && ++guard < 600);
        auto b = Clock::now();
        if (e->scenes().activeName() != name) return unavailable(key, name + " does not load");
        ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    figure(key + ".first_ms", ms.front());
    figure(key + ".median_ms", percentile(ms, 0.5));
    figure(key + ".max_ms", percentile(ms, 1.0));
    return 0;
}

// A grid of square loops, one traffic car on each, as the game builds them: a path
// follower, a kinematic body with the trigger volume that stops it for the player, a
// solid chassis and four spinning wheels. The player's truck stands on the ground.
std::unique_ptr<Scene> trafficScene(int cars) {
    auto s = std::make_unique<Scene>("BenchTraffic");
    auto& ground = s->createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {4000, 1, 4000};
    auto& truck = s->createObject("Truck");
    truck.setTag("Player");
    truck.transform().setPosition({-30, 1, -30});
    truck.addComponent<Rigidbody>().setMass(8000);
    truck.addComponent<BoxCollider>().size = {2.5f, 2, 8};
    const int side = int(std::ceil(std::sqrt(double(cars))));
    for (int i = 0; i < cars; ++i) {
        const Vec3 c{float(i % side) * 40.0f, 0.6f, float(i / side) * 40.0f};
        auto& car = s->createObject("TrafficCar" + std::to_string(i));
        car.transform().setPosition(c + Vec3{-12, 0, -12});
        auto& follow = car.addComponent<PathFollower>();
        follow.points = {c + Vec3{12, 0, -12}, c + Vec3{12, 0, 12}, c + Vec3{-12, 0, 12}, c + Vec3{-12, 0, -12}};
        follow.speed = 10;
        follow.keepLevel = true;
        car.addComponent<Rigidbody>().setKinematic(true);
        auto& volume = car.addComponent<BoxCollider>();
        volume.isTrigger = true;
        volume.size = {6, 4, 12};
        car.addComponent<game::trafficcarScript>();
        auto& body = s->createObject("Body", &car);
        body.addComponent<BoxCollider>().size = {1.8f, 1.2f, 4};
        for (int w = 0; w < 4; ++w) {
            auto& wheel = s->createObject("Wheel" + std::to_string(w), &body);
            wheel.transform().setLocalPosition({w % 2 ? 0.8f : -0.8f, -0.4f, w < 2 ? 1.3f : -1.3f});
            auto& anim = wheel.addComponent<AnimationPlayer>();
            anim.clips.push_back({"spin", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 0, 0}, {360, 0, 0}}}, true});
            anim.playOnStart = "spin";
        }
    }
    return s;
}

// The radar of the game's HUD over tagged objects spread across twice its range.
std::unique_ptr<Scene> radarScene(int tagged) {
    static const std::vector<std::string> tags{"Enemy", "Checkpoint", "Cargo", "Police", "Fuel"};
    auto s = std::make_unique<Scene>("BenchRadar");
    auto& player = s->createObject("Truck");
    auto& radar = player.addComponent<game::RadarSystem>();
    radar.Size = 200;
    radar.Distance = 150;
    radar.MapRotation = true;
    radar.EnemyTag = tags;
    for (const char* blip : {"blip_red", "blip_green", "blip_yellow", "blip_blue", "blip_orange"})
        radar.Navtexture.push_back(Assets::find<Texture>(blip));
    radar.NavBG = Assets::find<Texture>("radar_bg");
    radar.NavCompass = Assets::find<Texture>("radar_compass");
    radar.radarRotate = Assets::find<Texture>("radar_beam");
    Random::seed(11);
    for (int i = 0; i < tagged; ++i) {
        auto& o = s->createObject("Tagged" + std::to_string(i));
        o.setTag(tags[size_t(i) % tags.size()]);
        o.transform().setPosition({Random::range(-300.0f, 300.0f), 0, Random::range(-300.0f, 300.0f)});
    }
    return s;
}

int runGenerated(const std::string& key, std::unique_ptr<Scene> scene, int frames, bool callgrind) {
    auto e = freshEngine(0);
    Platform::setScreenSize(1280, 720);
    e->scenes().replace(std::move(scene));
    e->runFrames(60, kDt);
    report(key, timeFrames(*e, frames, callgrind));
    // The scene's teardown, as a load of the next scene makes it: every object and
    // component closed and freed, the physics world taken down.
    const double c0 = threadCpuUs();
    e->scenes().replace(nullptr);
    figure(key + ".teardown_cpu_ms", (threadCpuUs() - c0) / 1000.0);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_frame level MISSION FRAMES | menu FRAMES | load SCENE REPEATS [MISSION]"
                 " | traffic CARS FRAMES | radar TAGGED FRAMES, each with [--callgrind] [--ui]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    const bool callgrind = std::erase(a, std::string("--callgrind")) > 0;
    g_withUi = std::erase(a, std::string("--ui")) > 0;
    auto num = [&](size_t i, int def) { return i < a.size() ? std::atoi(a[i].c_str()) : def; };
    if (a.empty()) return usage();
    const std::string& mode = a[0];
    if (mode == "level" && a.size() >= 3)
        return runLevel(num(1, 1), num(2, 600), callgrind);
    if (mode == "menu") return runMenu(num(1, 600), callgrind);
    if (mode == "load" && a.size() >= 2) return runLoad(a[1], num(2, 5), num(3, 1));
    if (mode == "traffic" && a.size() >= 2)
        return runGenerated("traffic" + a[1], trafficScene(num(1, 10)), num(2, 600), callgrind);
    if (mode == "radar" && a.size() >= 2)
        return runGenerated("radar" + a[1], radarScene(num(1, 10)), num(2, 600), callgrind);
    return usage();
}
