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

// The player's keys and gamepad buttons for the game's actions, where the platform has
// a keyboard or gamepads (the desktop's and the web's input install theirs). The
// settings' controls page works through it.
class ControlBindings {
public:
    virtual ~ControlBindings() = default;
    struct Action {
        std::string id;     // "horn"
        std::string label;  // "Horn"
    };
    virtual std::vector<Action> actions() = 0;
    // What is bound now, in slot order: key names, or button names when pad is true.
    virtual std::vector<std::string> bound(const std::string& action, bool pad) = 0;
    // Makes name (a key, or a button when pad) the action's first key or button, the
    // second kept. ok is false (nothing changed) for a name that is not a key (a
    // button); takenFrom names the action that lost it to this one ("" when none did).
    struct Change {
        bool ok = false;
        std::string takenFrom;
    };
    virtual Change bindFirst(const std::string& action, bool pad, const std::string& name) = 0;
    virtual void resetAll() = 0;
    // The next key or button pressed goes to f instead of the game; stopListening()
    // forgets f.
    virtual void listen(std::function<void(bool pad, const std::string& name)> f) = 0;
    virtual void stopListening() = 0;
    virtual bool listening() = 0;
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

    // The bindings the platform's input reads (nullptr: the game has no keys to change).
    // Installed once at start; reset() leaves it.
    static ControlBindings* controls();
    static void setControls(ControlBindings* bindings);

    static void setBackend(std::unique_ptr<PlatformBackend> backend);
    static PlatformBackend& backend();
    static void reset();  // headless defaults: 512 MB, 1280 x 720, DPI unknown, no insets, empty records and link list
};

}  // namespace tc
