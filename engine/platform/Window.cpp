#include "engine/platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>
#include <string>

#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlInput.h"
#include "engine/render/GlApi.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPlatform.h"
#endif

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define TC_ASK_GLX 1
#endif
#if __has_include(<epoxy/egl.h>)
#include <epoxy/egl.h>
#define TC_ASK_EGL 1
#endif

namespace tc {
namespace {

// The size of the window's drawable as the GL driver holds it, when its context is
// current and the driver can be asked. SDL's own figure is what it expects the window
// to be: without a window manager a full-screen request is reported as done while
// the X window (and so the buffer drawn into) keeps its old size.
bool driverDrawableSize(SDL_Window* window, int& w, int& h) {
    if (!window || SDL_GL_GetCurrentWindow() != window || !SDL_GL_GetCurrentContext()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
#ifdef TC_ASK_GLX
    if (info.subsystem == SDL_SYSWM_X11 && epoxy_has_glx(info.info.x11.display) && glXGetCurrentContext()) {
        unsigned gw = 0, gh = 0;
        Display* dpy = glXGetCurrentDisplay();
        const GLXDrawable d = glXGetCurrentDrawable();
        if (!dpy || !d) return false;
        glXQueryDrawable(dpy, d, GLX_WIDTH, &gw);
        glXQueryDrawable(dpy, d, GLX_HEIGHT, &gh);
        if (gw == 0 || gh == 0) return false;
        w = int(gw), h = int(gh);
        return true;
    }
#endif
#ifdef TC_ASK_EGL
    const bool eglWindowing = info.subsystem == SDL_SYSWM_X11 || info.subsystem == SDL_SYSWM_WAYLAND ||
                              info.subsystem == SDL_SYSWM_KMSDRM || info.subsystem == SDL_SYSWM_ANDROID;
    if (eglWindowing && epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        EGLint ew = 0, eh = 0;
        EGLDisplay dpy = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        if (surface == EGL_NO_SURFACE || !eglQuerySurface(dpy, surface, EGL_WIDTH, &ew) ||
            !eglQuerySurface(dpy, surface, EGL_HEIGHT, &eh) || ew <= 0 || eh <= 0)
            return false;
        w = ew, h = eh;
        return true;
    }
#endif
    (void)info, (void)w, (void)h;
    return false;
}

}  // namespace

Window::~Window() { close(); }

bool Window::open(const WindowOptions& o, std::string& error) {
    close();
#ifdef __EMSCRIPTEN__
    const bool gles = true;  // WebGL 2 is OpenGL ES 3.0
#else
    const bool gles = o.gles;
#endif
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a display: ") + SDL_GetError();
            return false;
        }
        ownsVideo_ = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = o.width, h = o.height;
    // Full screen from the start is made at the desktop's size: the drawable then
    // never has to follow a resize (some drivers keep the first size of their buffers).
    SDL_DisplayMode desktop;
    if (o.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
        w = desktop.w, h = desktop.h;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string(gles ? "cannot create an OpenGL ES 3.0 context: " : "cannot create an OpenGL 3.3 core context: ") +
                SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
#ifdef __EMSCRIPTEN__
    WebPlatform::keepGlState();
#endif
#ifndef __EMSCRIPTEN__  // the page's context is WebGL 2 or none at all
    if (epoxy_gl_version() < (gles ? 30 : 33)) {
        error = std::string(gles ? "OpenGL ES 3.0" : "OpenGL 3.3") + " is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        close();
        return false;
    }
#endif
    // Adaptive sync first; plain vertical sync when the driver has no adaptive mode.
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    fullscreen_ = o.fullscreen;
    vsync_ = o.vsync;
    if (!o.hidden) syncScreenSize();
    return true;
}

void Window::close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

bool Window::handleEvent(const SDL_Event& e) {
    if (!window_) return false;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                minimized_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                minimized_ = false;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                syncScreenSize();
                break;
            default:
                break;
        }
        return true;
    }
    // The full-screen key (F11 unless the player chose another) or button; not while
    // the controls page listens for a new binding, which takes that press.
    if (SdlInput::capturing()) return false;
    std::optional<std::string> action;
    if (e.type == SDL_KEYDOWN && !e.key.repeat)
        action = Controls::actionOf(Controls::Device::Keyboard, SdlInput::keyName(e.key.keysym.sym));
    if (e.type == SDL_CONTROLLERBUTTONDOWN)
        if (const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)))
            action = Controls::actionOf(Controls::Device::Pad, n);
    if (action == "fullscreen") {
        setFullscreen(!fullscreen_);
        return true;
    }
    return false;
}

void Window::setFullscreen(bool on) {
    if (!window_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    syncScreenSize();
}

DrawableSize Window::syncScreenSize() {
    const DrawableSize s = drawableSize();
    if (s.width > 0 && s.height > 0) Platform::setScreenSize(s.width, s.height);
    return s;
}

bool Window::minimized() const {
    return window_ && (minimized_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED));
}

DrawableSize Window::drawableSize() const {
    DrawableSize s;
    if (!window_) return s;
    if (!driverDrawableSize(window_, s.width, s.height)) SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    return s;
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
#ifdef __EMSCRIPTEN__
    // The page shows what was drawn only once the browser has its turn.
    WebPlatform::yieldFrame(vsync_);
#endif
}

}  // namespace tc
