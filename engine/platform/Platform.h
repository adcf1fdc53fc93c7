#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tc {

// One call that reached a platform or outside service, with the scaled time it came.
struct ServiceCall {
    std::string service;  // "vibration", "link", "video", "ads", "analytics" ...
    std::string call;
    nlohmann::json args;
    double time = 0;
};

struct ScreenInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// What a real platform provides (window mode installs one); the headless one does
// nothing but what the facade records.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    virtual void vibrate() {}
    virtual bool openLink(const std::string&) { return true; }
    // Full-screen video; onFinished runs when it ends or is cancelled. Headless: at once.
    virtual void playVideo(const std::string&, std::function<void()> onFinished) {
        if (onFinished) onFinished();
    }
    virtual int graphicsMemoryMB() { return -1; }  // -1: the driver does not tell
    // Pixels per inch of the touch screen the game is drawn on; 0 where it is not one
    // or the platform does not tell. The interface is sized for a finger only where
    // this is known, so a desktop monitor reports 0 and its window keeps its look.
    virtual float screenDpi() { return 0; }
    // Pixels along each edge that the device covers (a notch, rounded corners, a
    // system bar drawn over the game).
    virtual ScreenInsets safeInsets() { return {}; }
};

// The platform services the game uses. Every call is recorded (kept for tests and the
// state dump) and then passed to the backend.
class Platform {
public:
    static void vibrate();
    // Opens only https links that are on the game's own list; anything else is refused
    // with a log line. Never passes anything to a shell.
    static bool openLink(const std::string& url);
    static void allowLink(const std::string& url);
    static void playVideo(const std::string& file, std::function<void()> onFinished);

    static int graphicsMemoryMB();
    static void setGraphicsMemoryMB(int mb);  // the setting used when the driver does not tell
    static int screenWidth();
    static int screenHeight();
    static void setScreenSize(int w, int h);
    // The touch screen's pixels per inch: the setting (the command line, simulating a
    // phone) where one is made, else what the backend reports, else 0 (not known, or
    // not a touch screen).
    static float screenDpi();
    static void setScreenDpi(float dpi);  // 0: ask the backend again
    static ScreenInsets safeInsets();
    static void setSafeInsets(const ScreenInsets& insets);  // a setting over the backend's

    static void record(const std::string& service, const std::string& call, nlohmann::json args = nullptr);
    static const std::vector<ServiceCall>& calls();
    static std::vector<ServiceCall> callsTo(const std::string& service);
    static void clearCalls();

    static void setBackend(std::unique_ptr<PlatformBackend> backend);
    static PlatformBackend& backend();
    static void reset();  // headless defaults: 512 MB, 1280 x 720, DPI unknown, no insets, empty records and link list
};

}  // namespace tc
