#include "engine/platform/DesktopPlatform.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/GraphicsMemory.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/VideoPlayer.h"
#include "engine/ui/UiBackend.h"

namespace tc {
namespace {

class WindowSink : public VideoPlayer::Sink {
public:
    WindowSink(SDL_Window* w, void* gl, const std::function<void(double)>& hook)
        : window(w), draw(w && gl && UiBackend::ready()), start(SDL_GetTicks64()), frameHook(hook) {}
    ~WindowSink() override {
        if (texture) {
            GLuint t = texture;
            glDeleteTextures(1, &t);
        }
    }
    bool poll() override {
        SDL_Event e;
        bool cancel = false;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
            if (VideoPlayer::isCancelEvent(e)) cancel = true;
        }
        return cancel;
    }
    void waitUntil(double t) override {
        const Uint64 due = start + Uint64(t * 1000.0);
        while (SDL_GetTicks64() < due) {
            if (poll()) {
                cancelled = true;
                return;
            }
            SDL_Delay(Uint32(std::min<Uint64>(5, due - SDL_GetTicks64())));
        }
    }
    void show(const VideoFrame& f) override {
        if (!draw) return;
        texture = UiBackend::uploadRgba(texture, f.width, f.height, f.rgba.data());
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        UiBackend::drawFullScreen(texture, f.width, f.height);
        if (frameHook) frameHook(f.time);
        SDL_GL_SwapWindow(window);
    }
    SDL_Window* window;
    bool draw;
    Uint64 start;
    const std::function<void(double)>& frameHook;
    uint32_t texture = 0;
    bool quit = false, cancelled = false;
};

// A sink whose wait noticed a cancel reports it at the next poll.
class CancelAware : public VideoPlayer::Sink {
public:
    explicit CancelAware(WindowSink& s) : inner(s) {}
    bool poll() override { return inner.cancelled || inner.poll(); }
    void waitUntil(double t) override { inner.waitUntil(t); }
    void show(const VideoFrame& f) override { inner.show(f); }
    WindowSink& inner;
};

}  // namespace

DesktopPlatform::DesktopPlatform(SDL_Window* window, void* glContext, std::string videoFolder)
    : window_(window), glContext_(glContext), videoFolder_(std::move(videoFolder)) {}

void DesktopPlatform::vibrate() {
    if (!SdlInput::rumble(1.0f, 400)) Log::write("vibrate (no gamepad to rumble)");
}

bool DesktopPlatform::openLink(const std::string& url) {
    // Platform::openLink has checked the address against the game's list.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::write("could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void DesktopPlatform::playVideo(const std::string& file, std::function<void()> onFinished) {
    const std::string path = file.empty() || file[0] == '/' || videoFolder_.empty() ? file : videoFolder_ + "/" + file;
    VideoPlayer player;
    std::string error;
    lastFrames_ = 0;
    lastCancelled_ = false;
    if (!player.open(path, &error)) {
        Log::write(error);
    } else {
        WindowSink sink(window_, glContext_, videoFrameHook_);
        CancelAware aware(sink);
        lastFrames_ = player.play(aware);
        lastCancelled_ = player.cancelled();
        if (sink.quit) {
            // Closing the window during the video still closes the game.
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        }
    }
    if (onFinished) onFinished();
}

int DesktopPlatform::graphicsMemoryMB() {
    if (memoryMB_) return memoryMB_;
    // Asked again later when there is no context yet to ask.
    if (!glContext_ || !SDL_GL_GetCurrentContext()) return -1;
    memoryMB_ = graphicsMemoryFromDriver(queryDriverMemory()).value_or(-1);
    return memoryMB_;
}

float DesktopPlatform::screenDpi() {
    if (!window_) return 0;
    // Only a touch screen is laid out for a finger: a monitor with a mouse (or a
    // touchpad, which SDL counts as an indirect touch device) keeps the window's look.
    bool touchScreen = false;
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        touchScreen = touchScreen || SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT;
    if (!touchScreen) return 0;
    float diagonal = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) return 0;
    // SDL tells it in window coordinates; the game lays out in drawable pixels.
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return w > 0 && dw > 0 ? diagonal * float(dw) / float(w) : diagonal;
}

}  // namespace tc
