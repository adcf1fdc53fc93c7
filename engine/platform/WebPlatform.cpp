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

// The state the user interface's backend reads back every frame to restore it (the
// viewport, the scissor box, the blend functions and equations) is answered from a
// copy kept beside the context. The browser answers such a read only after a round
// trip to its GPU process, which first works through everything queued before it:
// with a software GPU behind a headless browser's compositor that held each frame
// for tens of milliseconds. The copy follows every call that sets these values; a
// call the context refuses (a value out of range) drops the copy, so the next read
// asks the context. The first read of each value asks it too, and a restored context
// starts afresh.
EM_JS(void, tc_web_keep_gl_state, (), {
    const gl = GLctx;
    if (!gl || gl.tcKeptState) return;
    const kept = new Map();
    gl.tcKeptState = kept;
    const VIEWPORT = 0x0BA2, SCISSOR_BOX = 0x0C10, BLEND_EQUATION_RGB = 0x8009, BLEND_EQUATION_ALPHA = 0x883D;
    const BLEND_DST_RGB = 0x80C8, BLEND_SRC_RGB = 0x80C9, BLEND_DST_ALPHA = 0x80CA, BLEND_SRC_ALPHA = 0x80CB;
    const names = new Set([VIEWPORT, SCISSOR_BOX, BLEND_EQUATION_RGB, BLEND_EQUATION_ALPHA, BLEND_DST_RGB,
                           BLEND_SRC_RGB, BLEND_DST_ALPHA, BLEND_SRC_ALPHA]);
    const get = gl.getParameter.bind(gl);
    const most = get(0x0D3A) || [0, 0];  // MAX_VIEWPORT_DIMS: larger sizes are clamped to it
    const size = (w, h) => w >= 0 && h >= 0 && w <= most[0] && h <= most[1];
    // ZERO, ONE, SRC_COLOR .. SRC_ALPHA_SATURATE, CONSTANT_COLOR .. ONE_MINUS_CONSTANT_ALPHA; a
    // constant colour and a constant alpha together are refused by WebGL.
    const factor = (f) => f === 0 || f === 1 || (f >= 0x300 && f <= 0x308) || (f >= 0x8001 && f <= 0x8004);
    const constants = (a, b) => {
        const colour = (f) => f === 0x8001 || f === 0x8002, alpha = (f) => f === 0x8003 || f === 0x8004;
        return (colour(a) && alpha(b)) || (alpha(a) && colour(b));
    };
    const factors = (s, d) => factor(s) && factor(d) && !constants(s, d);
    const equation = (m) => m === 0x8006 || m === 0x800A || m === 0x800B || m === 0x8007 || m === 0x8008;
    const keep = (ok, values) => values.forEach((v) => (ok ? kept.set(v[0], v[1]) : kept.delete(v[0])));
    const wrap = (name, after) => {
        const call = gl[name].bind(gl);
        gl[name] = function() {
            call.apply(null, arguments);
            after.apply(null, arguments);
        };
    };
    wrap("viewport", (x, y, w, h) => keep(size(w, h), [[VIEWPORT, new Int32Array([x, y, w, h])]]));
    wrap("scissor", (x, y, w, h) => keep(w >= 0 && h >= 0, [[SCISSOR_BOX, new Int32Array([x, y, w, h])]]));
    wrap("blendFunc", (s, d) => keep(factors(s, d), [[BLEND_SRC_RGB, s], [BLEND_SRC_ALPHA, s], [BLEND_DST_RGB, d],
                                                   [BLEND_DST_ALPHA, d]]));
    wrap("blendFuncSeparate", (sr, dr, sa, da) => keep(factors(sr, dr) && factors(sa, da),
        [[BLEND_SRC_RGB, sr], [BLEND_DST_RGB, dr], [BLEND_SRC_ALPHA, sa], [BLEND_DST_ALPHA, da]]));
    wrap("blendEquation", (m) => keep(equation(m), [[BLEND_EQUATION_RGB, m], [BLEND_EQUATION_ALPHA, m]]));
    wrap("blendEquationSeparate", (mr, ma) => keep(equation(mr) && equation(ma),
        [[BLEND_EQUATION_RGB, mr], [BLEND_EQUATION_ALPHA, ma]]));
    const copy = (v) => v instanceof Int32Array ? new Int32Array(v) : v;
    gl.getParameter = function(name) {
        if (!names.has(name) || gl.isContextLost()) return get(name);
        if (!kept.has(name)) {
            const v = get(name);
            if (v === null) return v;
            kept.set(name, copy(v));
        }
        return copy(kept.get(name));
    };
    if (gl.canvas && gl.canvas.addEventListener) gl.canvas.addEventListener("webglcontextrestored", () => kept.clear());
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

void WebPlatform::keepGlState() { tc_web_keep_gl_state(); }

void WebPlatform::yieldFrame(bool waitForDisplay) { tc_web_next_frame(waitForDisplay ? 1 : 0); }

void WebPlatform::yieldNowAndThen() {
    static double last = emscripten_get_now();
    const double now = emscripten_get_now();
    if (now - last < 30) return;
    tc_web_next_frame(0);
    last = emscripten_get_now();
}

}  // namespace tc
