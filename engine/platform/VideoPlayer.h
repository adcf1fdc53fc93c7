#pragma once
// Video files decoded with FFmpeg into RGBA frames, and playback of a whole file
// through a sink (the window draws it full screen on black; tests count frames).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace tc {

struct VideoFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    double time = 0;            // seconds from the start
};

class VideoPlayer {
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool isOpen() const;
    int width() const;
    int height() const;
    double duration() const;  // seconds, 0 when the file does not say
    // The next frame in order; false at the end, on an error or once cancelled.
    bool nextFrame(VideoFrame& out);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    // Where a played video goes. poll() is asked between frames: true cancels.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool poll() = 0;
        virtual void waitUntil(double /*seconds from the start*/) {}
        virtual void show(const VideoFrame& frame) = 0;
    };
    // Plays the file to its end or until the sink cancels; frames shown.
    int play(Sink& sink);

    // A touch, a click, a key or a gamepad button: what ends an intro video.
    static bool isCancelEvent(const SDL_Event& e);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool cancelled_ = false;
};

}  // namespace tc
