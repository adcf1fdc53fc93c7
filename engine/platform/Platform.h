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

    static void record(const std::string& service, const std::string& call, nlohmann::json args = nullptr);
    static const std::vector<ServiceCall>& calls();
    static std::vector<ServiceCall> callsTo(const std::string& service);
    static void clearCalls();

    static void setBackend(std::unique_ptr<PlatformBackend> backend);
    static PlatformBackend& backend();
    static void reset();  // headless defaults: 512 MB, 1280 x 720, empty records and link list
};

}  // namespace tc
