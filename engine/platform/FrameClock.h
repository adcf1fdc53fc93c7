#pragma once
// The real clock of window mode: how many seconds each frame moves the game on. While
// the window is minimised no frame runs, and the time it spent minimised never reaches
// the game: the first frame after it is restored is as short as any other.
#include <cstdint>
#include <optional>

namespace tc {

class FrameClock {
public:
    // ticksPerSecond and the counter values are those of SDL's performance counter.
    FrameClock(uint64_t ticksPerSecond, uint64_t now) : ticksPerSecond_(ticksPerSecond ? ticksPerSecond : 1), last_(now) {}

    // The seconds for the frame starting at `now`, or nothing while minimised (no frame
    // then). A fixed step (a script's frames) is used as it is, minimised or not.
    std::optional<double> next(uint64_t now, bool minimized, double fixedDt = 0) {
        if (fixedDt > 0) {
            last_ = now;
            return fixedDt;
        }
        if (minimized) {
            last_ = now;
            return std::nullopt;
        }
        const double dt = now > last_ ? double(now - last_) / double(ticksPerSecond_) : 0.0;
        last_ = now;
        return dt;
    }
    // Starts the next frame's time from `now` (after something held the loop).
    void restart(uint64_t now) { last_ = now; }

private:
    uint64_t ticksPerSecond_;
    uint64_t last_;
};

}  // namespace tc
