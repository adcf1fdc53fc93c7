#pragma once
// What the window game draws on the real clock, second by second: how many frames were
// shown and how much CPU time the whole process (every thread: the software
// rasteriser's, the audio mixer's and the loaders' too) spent per frame in that second.
// The window mode feeds it the real clock and the process's CPU clock after each swap.
#include <optional>

namespace tc {

class FrameRateLog {
public:
    struct Second {
        int index = 0;            // 0 for the first whole second after the first frame
        int frames = 0;           // frames shown in it
        double seconds = 0;       // real time it covers (a frame is not split)
        double cpuMsPerFrame = 0; // process CPU time in it / frames
        double fps() const { return seconds > 0 ? double(frames) / seconds : 0; }
    };

    // After each frame shown, with the real time and the process's CPU time (both in
    // seconds, any origin). Returns the second that this frame closed, if any: a second
    // closes with the first frame that ends at or past its end.
    std::optional<Second> frameShown(double wallNow, double cpuNow) {
        if (!started_) {
            started_ = true;
            wall0_ = wallNow;
            cpu0_ = cpuNow;
            return std::nullopt;
        }
        ++frames_;
        if (wallNow - wall0_ < 1.0) return std::nullopt;
        Second s;
        s.index = index_++;
        s.frames = frames_;
        s.seconds = wallNow - wall0_;
        s.cpuMsPerFrame = (cpuNow - cpu0_) * 1000.0 / double(frames_);
        wall0_ = wallNow;
        cpu0_ = cpuNow;
        frames_ = 0;
        return s;
    }
    // Forget the seconds so far (a scripted part ran on the fixed clock).
    void restart() { *this = FrameRateLog(); }

private:
    bool started_ = false;
    double wall0_ = 0, cpu0_ = 0;
    int frames_ = 0, index_ = 0;
};

}  // namespace tc
