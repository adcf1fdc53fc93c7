#pragma once

namespace game {

// Flags that live for the process and are never saved.
class GameConstants {
public:
    static inline bool isWatchVideoPlayLevel = false;
    static inline bool GameJustStarted = true;
    static inline int vehicleNo = 0;

    // Back to the values of a new process (tests that play several "processes").
    static void resetForNewProcess();
};

}  // namespace game
