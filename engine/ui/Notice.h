#pragma once
// Short messages for the player shown over the game for a few seconds: a scene that
// would not load, saved settings that had to be set aside. Window mode draws them at
// the top of the screen; headless runs keep them for tests (the log has them anyway).
#include <string>
#include <vector>

namespace tc {

class Notice {
public:
    static constexpr double kDefaultSeconds = 8.0;
    static constexpr size_t kMaxShown = 4;  // the oldest goes when a fifth comes

    struct Message {
        std::string text;
        double remaining = 0;  // real seconds
    };

    static void show(const std::string& text, double seconds = kDefaultSeconds);
    // Real time passes (frame end, unscaled: a paused game still clears its notices).
    static void update(double realSeconds);
    static const std::vector<Message>& messages();
    static void clear();

    // Points the preference store's problem sink here: each problem of the saved
    // progress becomes a notice ("Saved progress: ...", 15 s). The game calls it once
    // at start-up, before it opens the store.
    static void showStoreProblems();
};

}  // namespace tc
