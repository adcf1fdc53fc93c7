#include "engine/platform/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/platform/SdlInput.h"

// The page (web/index.html's script) provides Module.tcPlayVideo; the rest is the
// browser's own API.

EM_JS(int, tc_web_vibrate, (int ms), {
    try {
        return navigator.vibrate && navigator.vibrate(ms) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// A new tab that gets no handle on the game's page (and the page none on it, so
// whether a blocker stopped it cannot be told).
EM_JS(void, tc_web_open_tab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

// The density of a touch screen in drawing-buffer pixels per inch: browsers do not tell
// the physical one, but a phone's CSS pixel is about a 160th of an inch (the size its
// system's own density-independent unit has). 0 where the page is used with a mouse.
EM_JS(double, tc_web_touch_dpi, (), {
    const touch = matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0;
    return touch ? 160 * (window.devicePixelRatio || 1) : 0;
});

// The page's safe-area insets (CSS env(safe-area-inset-*): a notch, rounded corners,
// a home bar) in drawing-buffer pixels, left, top, right, bottom, through a probe
// element that keeps them as its padding. The top one includes the strip the page keeps
// for its own Full screen button while it shows (--tc-page-strip).
EM_JS(void, tc_web_safe_insets, (float* out), {
    let probe = Module.tcInsetProbe;
    if (!probe) {
        probe = document.createElement("div");
        probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
            "padding:calc(env(safe-area-inset-top, 0px) + var(--tc-page-strip, 0px)) env(safe-area-inset-right, 0px) " +
            "env(safe-area-inset-bottom, 0px) env(safe-area-inset-left, 0px)";
        document.body.appendChild(probe);
        Module.tcInsetProbe = probe;
    }
    const cs = getComputedStyle(probe);
    const k = window.devicePixelRatio || 1;
    const px = (v) => { const n = parseFloat(v); return isFinite(n) && n > 0 ? n * k : 0; };
    const values = [px(cs.paddingLeft), px(cs.paddingTop), px(cs.paddingRight), px(cs.paddingBottom)];
    for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = values[i];
});

// Resolves to 1 when the video was skipped, 0 when it played to its end, -1 when it
// could not be played.
EM_ASYNC_JS(int, tc_web_play_video, (const char* path), {
    const file = UTF8ToString(path);
    if (!Module.tcPlayVideo) return -1;
    let bytes;
    try {
        bytes = FS.readFile(file);
    } catch (e) {
        return -1;
    }
    return await Module.tcPlayVideo(new Blob([bytes], {type: "video/mp4"}));
});

EM_ASYNC_JS(void, tc_web_next_frame, (int waitForDisplay), {
    await new Promise(resolve => {
        if (waitForDisplay && !document.hidden) {
            requestAnimationFrame(() => resolve());
        } else {
            // A message comes back after the browser's pending work, without the
            // clamping that nested timers get.
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        }
    });
});

// The page's back gesture: the back key of a phone (the game's escape), pressed (1)
// and released (0).
extern "C" EMSCRIPTEN_KEEPALIVE void tc_web_back_key(int down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_AC_BACK;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&e);
}

// The page's Module.tcOpenLink(url): a link opened as the game's own buttons open
// theirs, through the game's list (1 when it was on it and went to the browser).
extern "C" EMSCRIPTEN_KEEPALIVE int tc_web_open_link(const char* url) {
    return url && tc::Platform::openLink(url) ? 1 : 0;
}

namespace tc {

WebPlatform::WebPlatform(SDL_Window*, void*, std::string videoFolder) : videoFolder_(std::move(videoFolder)) {}

float WebPlatform::screenDpi() { return float(tc_web_touch_dpi()); }

ScreenInsets WebPlatform::safeInsets() {
    float v[4] = {0, 0, 0, 0};
    tc_web_safe_insets(v);
    return {v[0], v[1], v[2], v[3]};
}

void WebPlatform::vibrate() {
    if (tc_web_vibrate(400)) return;
    if (!SdlInput::rumble(1.0f, 400)) Log::write("vibrate (the browser cannot vibrate and there is no gamepad to rumble)");
}

bool WebPlatform::openLink(const std::string& url) {
    // Platform::openLink has checked the address against the game's list.
    tc_web_open_tab(url.c_str());
    return true;
}

void WebPlatform::playVideo(const std::string& file, std::function<void()> onFinished) {
    const std::string path = file.empty() || file[0] == '/' || videoFolder_.empty() ? file : videoFolder_ + "/" + file;
    const int r = tc_web_play_video(path.c_str());
    if (r < 0) Log::write("cannot play the video " + path + " in this browser");
    // The touch or key that skipped the video is the video's, not the game's.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    SDL_FlushEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
    SDL_FlushEvents(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP);
    if (onFinished) onFinished();
}

void WebPlatform::yieldFrame(bool waitForDisplay) { tc_web_next_frame(waitForDisplay ? 1 : 0); }

void WebPlatform::yieldNowAndThen() {
    static double last = emscripten_get_now();
    const double now = emscripten_get_now();
    if (now - last < 30) return;
    tc_web_next_frame(0);
    last = emscripten_get_now();
}

}  // namespace tc
