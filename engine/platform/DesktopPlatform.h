#pragma once
// The platform services of window mode: vibration as gamepad rumble (else a log
// line), links through SDL's URL opening, the intro video played full screen on
// black until it ends or any touch, click or key cancels it, and the graphics memory
// size as the driver reports it.
#include <functional>
#include <string>

#include "engine/platform/Platform.h"

struct SDL_Window;

namespace tc {

class DesktopPlatform : public PlatformBackend {
public:
    // window and glContext may be null: the video then only keeps time and listens
    // for the cancelling input (tests). videoFolder: what relative names are relative to
    // (the content folder: the game asks for "video/NAME.mp4").
    DesktopPlatform(SDL_Window* window, void* glContext, std::string videoFolder);

    void vibrate() override;
    bool openLink(const std::string& url) override;
    void playVideo(const std::string& file, std::function<void()> onFinished) override;
    int graphicsMemoryMB() override;
    float screenDpi() override;  // as SDL reports the window's display, on a touch screen only

    // Called with each video frame drawn, before it is shown, with its time from the
    // video's start: the game loop stands still while a video plays, so screenshots
    // of the video are taken here.
    void setVideoFrameHook(std::function<void(double seconds)> hook) { videoFrameHook_ = std::move(hook); }

    // The last video's frames shown and whether it was cancelled (tests, the log).
    int lastVideoFrames() const { return lastFrames_; }
    bool lastVideoCancelled() const { return lastCancelled_; }

private:
    SDL_Window* window_;
    void* glContext_;
    std::string videoFolder_;
    std::function<void(double)> videoFrameHook_;
    int memoryMB_ = 0;  // 0: not asked yet
    int lastFrames_ = 0;
    bool lastCancelled_ = false;
};

}  // namespace tc
