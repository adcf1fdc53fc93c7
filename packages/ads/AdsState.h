#pragma once
#include <optional>
#include <string>

namespace tc {

// What the local ad service shows now, as plain data the user interface draws.
struct AdsState {
    struct Card {
        int placement = 0;
    };
    struct NativePanel {
        int placement = 0;
        std::string anchor;  // path of the scene object the panel frames
    };
    struct Video {
        int placement = 0;
        double length = 0;
        double remaining = 0;  // real seconds left in the countdown
    };
    struct Notice {
        std::string text;
        double remaining = 0;
    };

    bool enabled = true;
    bool banner = false;                     // the strip, once shown, stays
    std::optional<Card> interstitial;        // full-screen card until the player closes it
    std::optional<NativePanel> nativeAd;     // over the dialog until dismissed
    std::optional<Video> rewardedVideo;      // full-screen countdown
    std::optional<Notice> notice;            // a platform notice, for a few seconds
    bool exitDialog = false;                 // "leave the game?"
    bool rewardedReady = true;               // whether a rewarded video can be shown now

    // Anything full-screen that holds the player's touches.
    bool blocksScreen() const { return interstitial || rewardedVideo || exitDialog; }
};

}  // namespace tc
