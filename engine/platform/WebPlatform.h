#pragma once
// The platform services of the page (the web build's window mode): vibration through
// the browser (a gamepad's rumble where it has none), links in a new tab, the intro
// video on the page's own video element until it ends or a touch, click or key skips
// it, and a frame handed back to the browser after each one drawn.
#include <functional>
#include <string>

#include "engine/platform/Platform.h"

struct SDL_Window;

namespace tc {

class WebPlatform : public PlatformBackend {
public:
    // The same shape as the desktop's: videoFolder is what relative names are relative to.
    WebPlatform(SDL_Window* window, void* glContext, std::string videoFolder);

    void vibrate() override;
    bool openLink(const std::string& url) override;
    void playVideo(const std::string& file, std::function<void()> onFinished) override;
    // A phone's or tablet's (a finger its pointer) from the CSS pixel; 0 with a mouse.
    float screenDpi() override;
    // The page's CSS safe-area insets.
    ScreenInsets safeInsets() override;

    // The page draws the video itself, so there are no frames to hook.
    void setVideoFrameHook(std::function<void(double)>) {}

    // Answers the state reads of the current context's user-interface pass from a copy
    // kept in the page instead of a round trip to the browser's GPU process (see
    // WebPlatform.cpp). Once per context, after it is made current.
    static void keepGlState();

    // Gives the browser its turn: the frame just drawn is shown and events come in.
    // With waitForDisplay, returns at the display's next refresh; otherwise at once
    // after the browser's pending work (for measuring the frame rate).
    static void yieldFrame(bool waitForDisplay);
    // For loops that never draw (the headless clock): gives the browser its turn when
    // the page has not had one for a few tens of milliseconds.
    static void yieldNowAndThen();

private:
    std::string videoFolder_;
};

}  // namespace tc
