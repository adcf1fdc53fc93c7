#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

// Every command-line option of transport-cadet, parsed once in main. Options that a
// mode does not use are simply ignored by it.
struct AppOptions {
    bool headless = false;
    std::string dataDir;             // where the preference store lives; "" = the default
    std::string scene = "Splash";    // the first scene
    double frameRate = 60;           // headless clock: frames per real second
    std::optional<double> seconds;   // run this long after the script
    std::optional<long> frames;      // or this many frames
    std::string script;              // scenario script
    std::string dump;                // state dump (JSON Lines)
    std::string content;             // content folder; "" = the build's own
    uint64_t seed = 1;               // see launchSeed()

    // Played by the autoplay driver instead of a script.
    std::string autoplay;            // missions, e.g. "1-11" or "3,7,9"
    bool autoplayIdle = false;       // the player only answers dialogs
    bool autoplayNext = false;       // later missions through the next-mission button
    bool autoplayFromMenu = false;   // the first mission chosen on the menu
    double autoplayLimit = 900;      // game seconds before a mission is given up
    bool autoplayTrace = false;      // log the driver's progress every second
    struct Screenshot {
        std::string file;
        double seconds = 0;
    };
    std::vector<Screenshot> screenshots;
    std::optional<double> quitAfter;  // window mode: quit at this game time (seconds)
    bool fullscreen = false;
    int windowWidth = 0, windowHeight = 0;  // window mode: the window's size; 0 = the default
    int screenWidth = 0, screenHeight = 0;  // headless: the screen laid out for; 0 = the default
    float dpi = 0;                          // the screen's pixels per inch; 0 = as the platform tells
    std::optional<tc::ScreenInsets> safeInsets;  // the device's covered edges; none = as the platform tells
    bool noAds = false;
    bool echoLog = false;            // window mode: the log on standard error too
    bool vsync = true;               // window mode: wait for the display between frames
    std::string shadows = "auto";     // window mode: sun shadow filter, auto / full / fast
    std::string antialias = "auto";   // window mode: edge smoothing, auto / msaa / post / off
    std::string look = "auto";        // window mode: the look's tier, auto / full / fast
    float renderScale = 0;            // window mode: the 3D view's share of the window's size; 0: the renderer's pick
};

// The seed of a launch: the one given; else, for a player's window, one from the clock,
// so each launch draws its own weather, props and traffic; else (headless runs and the
// autoplay, which repeat) the fixed default.
inline uint64_t launchSeed(bool given, uint64_t value, bool headless, bool autoplay, uint64_t clockTicks) {
    if (given) return value;
    if (headless || autoplay) return AppOptions{}.seed;
    // Mixed, so launches a tick apart differ in every bit the random engine sees.
    uint64_t z = clockTicks + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
