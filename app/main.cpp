#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>

#include "app/AppOptions.h"
#include "app/ContentFolder.h"
#include "app/HeadlessMode.h"
#include "app/WindowMode.h"
#include "app/autoplay/AutoplayMode.h"
#include "engine/core/Log.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Notice.h"
#include "packages/ads/AdsService.h"
#include "packages/ads/AnalyticsLog.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPlatform.h"
#include "engine/prefs/WebStorage.h"
#include "engine/scripting/StateDump.h"
#include <emscripten.h>
#endif

namespace {

#ifdef __EMSCRIPTEN__
tc::Engine* pageEngine = nullptr;
#endif

// "1600x900" into its two numbers; false for anything else or a size out of range.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    unsigned w = 0, h = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%5u%c%5u%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 160 || h < 160 || w > 16384 || h > 16384) return false;
    width = int(w);
    height = int(h);
    return true;
}

// "0,0,0,0" (left, top, right, bottom pixels) into insets; false for anything else or
// an inset out of range.
bool parseInsets(const std::string& text, tc::ScreenInsets& insets) {
    unsigned v[4] = {0, 0, 0, 0};
    char c[3] = {0, 0, 0}, rest = 0;
    if (std::sscanf(text.c_str(), "%5u%c%5u%c%5u%c%5u%c", &v[0], &c[0], &v[1], &c[1], &v[2], &c[2], &v[3], &rest) != 7)
        return false;
    for (char sep : c)
        if (sep != ',') return false;
    for (unsigned x : v)
        if (x > 4096) return false;
    insets = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
    return true;
}

}  // namespace

namespace {

int run(int argc, char** argv) {
    AppOptions o;
    CLI::App app{"Transport Cadet"};
    app.add_flag("--headless", o.headless, "Run without a window on the fixed headless clock");
    app.add_option("--data-dir", o.dataDir, "Folder of the preference store");
    app.add_option("--scene", o.scene, "First scene (default Splash)");
    app.add_option("--frame-rate", o.frameRate, "Headless frames per second (default 60)")
        ->check(CLI::Range(1.0, 10000.0));
    auto* secs = app.add_option("--seconds", o.seconds, "Seconds to run after the script")
                     ->check(CLI::Range(0.0, 1.0e6));
    app.add_option("--frames", o.frames, "Frames to run after the script")->check(CLI::Range(0L, 100000000L))->excludes(secs);
    app.add_option("--script", o.script, "Scenario script");
    app.add_option("--dump", o.dump, "State dump file (JSON Lines)");
    app.add_option("--content", o.content, "Content folder (scenes, templates)");
    auto* seedOption = app.add_option("--seed", o.seed, "Random seed (default: from the clock in a window, 1 headless)");
    app.add_option("--autoplay", o.autoplay, "Play missions with the autoplay driver (1-11, 3,7,9, ...)");
    app.add_flag("--autoplay-idle", o.autoplayIdle, "Autoplay: only answer the dialogs, never drive");
    app.add_flag("--autoplay-next", o.autoplayNext, "Autoplay: reach each later mission with the next-mission button");
    app.add_flag("--autoplay-from-menu", o.autoplayFromMenu, "Autoplay: choose the first mission on the menu");
    app.add_option("--autoplay-limit", o.autoplayLimit, "Autoplay: game seconds before a mission is given up")
        ->check(CLI::Range(1.0, 1.0e5));
    app.add_flag("--autoplay-trace", o.autoplayTrace, "Autoplay: log the driver's progress every second");
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    app.add_option("--screenshot", shotFiles, "Screenshot file (pair with --at)");
    app.add_option("--at", shotTimes, "Seconds at which the matching --screenshot is taken");
    app.add_option("--quit-after", o.quitAfter, "Window mode: quit at this many seconds of game time")
        ->check(CLI::Range(0.0, 1.0e6));
    app.add_flag("--fullscreen", o.fullscreen, "Full-screen window");
    std::string windowSize;
    app.add_option("--window-size", windowSize, "Window mode: the window's size in pixels, WIDTHxHEIGHT (default 1280x720)");
    std::string screenSize;
    app.add_option("--screen", screenSize, "Headless: the screen's size in pixels, WIDTHxHEIGHT (default 1280x720)");
    app.add_option("--dpi", o.dpi, "Lay out for a touch screen of this many pixels per inch, as on a phone (default: a touch screen's as the platform tells; none for a desktop monitor)")
        ->check(CLI::Range(20.0, 2000.0));
    std::string safeInsets;
    app.add_option("--safe-insets", safeInsets,
                   "Pixels along the left, top, right and bottom edges that the device covers (a notch, a home bar), "
                   "L,T,R,B (default: as the platform tells; none on a desktop)");
    app.add_flag("--no-ads", o.noAds, "Show no ads");
    app.add_flag("!--no-vsync", o.vsync, "Window mode: do not wait for the display between frames (to measure the frame rate)");
    app.add_flag("--log", o.echoLog, "Window mode: write the game's log to standard error too (headless always does)");
    app.add_option("--shadows", o.shadows,
                   "Window mode: sun shadow filter, auto (fast on a software rasteriser), full or fast")
        ->check(CLI::IsMember({"auto", "full", "fast"}));
    app.add_option("--antialias", o.antialias,
                   "Window mode: edge smoothing, auto (multisampling on a graphics card, none on a software "
                   "rasteriser), msaa, post or off")
        ->check(CLI::IsMember({"auto", "msaa", "post", "off"}));
    app.add_option("--look", o.look,
                   "Window mode: the look's tier, auto (fast on a software rasteriser and in the browser), full "
                   "(all the waves, patches of light and colour over the ground and walls, anisotropic filtering) "
                   "or fast")
        ->check(CLI::IsMember({"auto", "full", "fast"}));
    app.add_option("--render-scale", o.renderScale,
                   "Window mode: draw the 3D view at this share of the window's width and height and stretch it "
                   "over the window; the controls and texts stay at full size (default 1 on a graphics chip; 0.75 "
                   "where the CPU draws the 3D view: llvmpipe, or SwiftShader in the browser)")
        ->check(CLI::Range(0.25, 1.0));
    CLI11_PARSE(app, argc, argv);
    if (shotFiles.size() != shotTimes.size()) {
        std::fprintf(stderr, "every --screenshot needs its --at SECONDS\n");
        return 1;
    }
    if (!windowSize.empty() && !parseWindowSize(windowSize, o.windowWidth, o.windowHeight)) {
        std::fprintf(stderr, "--window-size wants WIDTHxHEIGHT, each from 160 to 16384 (for example 1600x900), not \"%s\"\n",
                     windowSize.c_str());
        return 1;
    }
    if (!screenSize.empty() && !parseWindowSize(screenSize, o.screenWidth, o.screenHeight)) {
        std::fprintf(stderr, "--screen wants WIDTHxHEIGHT, each from 160 to 16384 (for example 2400x1080), not \"%s\"\n",
                     screenSize.c_str());
        return 1;
    }
    if (!safeInsets.empty()) {
        tc::ScreenInsets insets;
        if (!parseInsets(safeInsets, insets)) {
            std::fprintf(stderr, "--safe-insets wants LEFT,TOP,RIGHT,BOTTOM pixels, each from 0 to 4096 (for example 132,0,0,0), not \"%s\"\n",
                         safeInsets.c_str());
            return 1;
        }
        o.safeInsets = insets;
    }
    for (size_t i = 0; i < shotFiles.size(); ++i) o.screenshots.push_back({shotFiles[i], shotTimes[i]});
    o.seed = launchSeed(seedOption->count() > 0, o.seed, o.headless, !o.autoplay.empty(),
                        uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));

    if (o.headless || o.echoLog) tc::Log::setEcho(true);
    o.content = tc::findContentFolder(o.content, argc > 0 ? argv[0] : nullptr);
    const std::string dataDir = o.dataDir.empty() ? tc::defaultDataDir() : o.dataDir;
    o.dataDir = dataDir;  // the window mode reads extra pad mappings from there
    // The store's problems reach the player as notices (window mode draws them).
    tc::Notice::showStoreProblems();
#ifdef __EMSCRIPTEN__
    // The page: the log goes to its console, and the saves folder is kept in the
    // browser's storage, each write flushed there before the game goes on.
    tc::Log::setEcho(true);
    tc::mountPersistentFolder(dataDir);
    tc::Prefs::setStore(tc::flushedStore(tc::SqlitePrefStore::open(dataDir)));
#else
    tc::Prefs::setStore(tc::SqlitePrefStore::open(dataDir));
#endif
    // The player's keys and buttons, for the settings' controls page in every mode.
    tc::Platform::setControls(&tc::Controls::bindings());
    // Analytics events are kept in the store, beside the saves.
    tc::AdsService::setAnalyticsLog(std::make_unique<tc::StoredAnalyticsLog>());

    // Meshes made from files (OBJ models) come from the content folder in every mode.
    tc::MeshFactory::installMaker(o.content);

    tc::Engine engine(tc::EngineOptions{o.headless, o.seed});
#ifdef __EMSCRIPTEN__
    pageEngine = &engine;
    struct Forget {
        ~Forget() { pageEngine = nullptr; }
    } forget;
#endif
    if (o.screenWidth > 0) tc::Platform::setScreenSize(o.screenWidth, o.screenHeight);
    if (o.dpi > 0) tc::Platform::setScreenDpi(o.dpi);
    if (o.safeInsets) tc::Platform::setSafeInsets(*o.safeInsets);
    engine.scenes().setBuildList({"Splash", "Main_Menu", "Level1"});
    // A scene that does not load leaves the current one running; the player is told.
    tc::SceneLoader(o.content)
        .install(engine.scenes(), [](const std::string& name, const std::vector<tc::SceneIssue>& issues) {
            std::string text = "The scene " + name + " could not be loaded: " + issues.front().text();
            if (issues.size() > 1) text += " (and " + std::to_string(issues.size() - 1) + " more problems in the log)";
            tc::Notice::show(text);
        });
    // The local ad service: its clock runs at the frame end; --no-ads switches every ad off.
    if (o.noAds) tc::AdsService::setEnabled(false);
    tc::AdsService::attach(engine);

#ifdef __EMSCRIPTEN__
    // The headless clock never draws: the page still gets its turn now and then.
    if (o.headless) engine.frameEnd.push_back([] { tc::WebPlatform::yieldNowAndThen(); });
#endif
    if (!o.autoplay.empty()) return runAutoplayMode(o, engine);
    return o.headless ? runHeadlessMode(o, engine) : runWindowMode(o, engine);
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's Module.tcDump(): the state dump the native --dump writes, for the frame
// last drawn (every element's screenRect included), as JSON text; null before the
// engine runs and after it ends. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tc_web_dump() {
    static std::string text;
    if (!pageEngine) return nullptr;
    text = tc::StateDump::record(*pageEngine, "page", tc::Log::count()).dump();
    return text.c_str();
}
#endif

int main(int argc, char** argv) {
    const int status = run(argc, argv);
#ifdef __EMSCRIPTEN__
    // The frame loop waited for the browser on the way, so the page does not end the
    // program by itself when this returns: end it, telling the page the status.
    emscripten_force_exit(status);
#endif
    return status;
}
