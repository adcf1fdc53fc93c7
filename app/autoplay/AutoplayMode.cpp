#include "app/autoplay/AutoplayMode.h"

#include <chrono>
#include <cstdio>

#include "app/WindowMode.h"
#include "app/autoplay/Autoplay.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"

int runAutoplayMode(const AppOptions& options, tc::Engine& engine) {
    std::string error;
    autoplay::AutoplayOptions ao;
    ao.missions = autoplay::parseMissionList(options.autoplay, error);
    if (ao.missions.empty()) {
        std::fprintf(stderr, "--autoplay: %s\n", error.c_str());
        return 1;
    }
    ao.idle = options.autoplayIdle;
    ao.viaNextButton = options.autoplayNext;
    ao.fromMenu = options.autoplayFromMenu;
    ao.timeLimit = options.autoplayLimit;
    ao.trace = options.autoplayTrace;
    autoplay::Autoplay driver(engine, ao);
    driver.install();

    const auto wallStart = std::chrono::steady_clock::now();
    const double gameStart = tc::Time::time();
    int status = 0;
    if (options.headless) {
        const double dt = 1.0 / options.frameRate;
        // Every mission ends by its own time limit; this only guards the loop itself.
        const double most = (ao.timeLimit + 120) * double(ao.missions.size()) + 60;
        while (!driver.finished() && tc::Time::time() - gameStart < most) engine.frame(dt);
    } else {
        // The window opens on the scene the driver starts with (it loads it again for
        // the first mission, as a level choice does).
        AppOptions window = options;
        window.scene = ao.fromMenu ? "Main_Menu" : "Level1";
        status = runWindowMode(window, engine, [&] { return driver.finished(); });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double game = tc::Time::time() - gameStart;

    std::fputs(driver.table().c_str(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "autoplay: %.1f s of game time in %.2f s (%.0fx real time)\n", game, wall,
                 wall > 0 ? game / wall : 0.0);
    if (status != 0) return status;
    if (!driver.finished()) return 3;  // a window closed early
    return driver.allCompleted() ? 0 : 3;
}
