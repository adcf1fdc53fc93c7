#pragma once
// The local ad, analytics and store-link service. No ad network exists here: it shows
// its own banner strip, full-screen cards, native panels and a short rewarded countdown,
// keeps analytics events in the preference database, and hands out the store links.
// Every request is recorded with Platform::record("ads" | "analytics", ...).
//
// Settings (preference store, the service's own keys):
//   "Ads.Enabled"        int, 1 (0 switches every ad off; the command line can too)
//   "Ads.RewardedReady"  int, 1 (0: no rewarded video is ready)
//   "Ads.RateUsLink"     string, kDefaultRateUsLink
//   "Ads.MoreGamesLink"  string, kDefaultMoreGamesLink
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packages/ads/AdsState.h"
#include "packages/ads/AnalyticsLog.h"

namespace tc {

class Engine;

class AdsService {
public:
    static constexpr const char* kNoVideoNotice = "No Video is Availble, Please Try Later.";
    static constexpr const char* kDefaultRateUsLink = "https://transport-cadet.example/store";
    static constexpr const char* kDefaultMoreGamesLink = "https://transport-cadet.example/more-games";
    static constexpr double kRewardedVideoSeconds = 5.0;
    static constexpr double kNoticeSeconds = 2.5;

    // Ads.
    static void requestBanner();
    static void requestInterstitial(int placement);
    static void requestNativeAd(const std::string& anchorPath, int placement);
    static void dismissNativeAd(int placement);
    static bool isRewardedVideoReady(int placement);
    // Shows a ready video (onShown at once, onCompleted when watched to the end), or
    // shows the no-video notice.
    static void requestRewardedVideo(int placement, std::function<void()> onShown,
                                     std::function<void()> onCompleted);
    static void requestExitAd();

    // What the player does on the service's screens.
    static void closeInterstitial();
    static void closeRewardedVideo();  // before the end: no reward
    static void exitLeave();
    static void exitStay();

    // Analytics.
    static void recordEvent(const std::string& name);
    static void setAnalyticsLog(std::unique_ptr<AnalyticsLog> log);
    static AnalyticsLog& analytics();

    // Store links; both are put on the platform's link list.
    static std::string rateUsLink();
    static std::string moreGamesLink();

    // Switches.
    static void setEnabled(bool on);
    static bool enabled();
    static void setRewardedReady(bool ready);
    // What leaving through the exit dialog does (the app quits).
    static void setQuitHandler(std::function<void()> quit);

    // Real time passes for the countdown and the notice (frame end, unscaled).
    static void update(double realSeconds);
    // Hooks the service's clock into the engine's frame end, and draws what it shows over
    // the canvas (AdsOverlay) wherever the canvas is drawn.
    static void attach(Engine& engine);

    static const AdsState& state();
    // Headless defaults: enabled, nothing showing, videos ready, in-memory analytics.
    static void reset();
};

}  // namespace tc
