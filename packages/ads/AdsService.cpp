/*
 * Holds in one process-wide state what the ad screens show, and changes it through static calls.
 * Ad requests are recorded whether or not ads are on, but put an ad up only while they are. The
 * player's closing actions and the frame-end clock in update() take things down again, and state()
 * refreshes its two derived flags before handing the result out. A video and its reward callback
 * are set and cleared together.
 */
#include "packages/ads/AdsService.h"

#include "packages/ads/AdsOverlay.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"

namespace tc {

namespace {

struct ServiceState {
    AdsState shown;
    bool enabledSwitch = true;
    bool readySwitch = true;
    std::function<void()> onCompleted;
    std::function<void()> quit;
    std::unique_ptr<AnalyticsLog> log = std::make_unique<MemoryAnalyticsLog>();
};

ServiceState& st() {
    static ServiceState s;
    return s;
}

// Leaves the notice and the exit question up, as neither needs ads to be on. The reward callback
// goes with the video, so switching ads off midway gives no reward.
void hideAds() {
    auto& s = st().shown;
    s.banner = false;
    s.interstitial.reset();
    s.nativeAd.reset();
    s.rewardedVideo.reset();
    st().onCompleted = nullptr;
}

std::string linkSetting(const char* key, const char* fallback) {
    std::string url = Prefs::getString(key, fallback);
    if (url.rfind("https://", 0) != 0) {
        Log::write(std::string("ads: setting ") + key + " is not an https link; using " + fallback);
        url = fallback;
    }
    Platform::allowLink(url);
    return url;
}

// A rewarded video is ready once ads are on (which the caller has read: it often
// needs it too, and every read asks the store).
bool rewardedReadyWhenEnabled(bool enabled, bool readySwitch) {
    return enabled && readySwitch && Prefs::getInt("Ads.RewardedReady", 1) != 0;
}

}  // namespace

// Both must agree: setEnabled(true) does not bring ads back while the preference is 0.
bool AdsService::enabled() { return st().enabledSwitch && Prefs::getInt("Ads.Enabled", 1) != 0; }

void AdsService::setEnabled(bool on) {
    st().enabledSwitch = on;
    Platform::record("ads", "enabled", on);
    // Asks enabled() rather than on, so a preference of 0 clears the screen even when on is true.
    if (!enabled()) hideAds();
}

void AdsService::setRewardedReady(bool ready) { st().readySwitch = ready; }

void AdsService::setQuitHandler(std::function<void()> quit) { st().quit = std::move(quit); }

void AdsService::requestBanner() {
    Platform::record("ads", "banner");
    if (enabled()) st().shown.banner = true;
}

void AdsService::requestInterstitial(int placement) {
    Platform::record("ads", "interstitial", {{"placement", placement}});
    if (enabled()) st().shown.interstitial = AdsState::Card{placement};
}

void AdsService::requestNativeAd(const std::string& anchorPath, int placement) {
    Platform::record("ads", "nativeAd", {{"placement", placement}, {"anchor", anchorPath}});
    if (enabled()) st().shown.nativeAd = AdsState::NativePanel{placement, anchorPath};
}

void AdsService::dismissNativeAd(int placement) {
    Platform::record("ads", "dismissNativeAd", {{"placement", placement}});
    auto& panel = st().shown.nativeAd;
    if (panel && panel->placement == placement) panel.reset();
}

bool AdsService::isRewardedVideoReady(int) { return rewardedReadyWhenEnabled(enabled(), st().readySwitch); }

// Ends in one of three ways: a video already running means no callback and no notice; a video not
// ready means the notice and no callback; otherwise the countdown starts. onShown runs last, when
// the state is complete.
void AdsService::requestRewardedVideo(int placement, std::function<void()> onShown, std::function<void()> onCompleted) {
    bool ready = isRewardedVideoReady(placement);
    Platform::record("ads", "rewardedVideo", {{"placement", placement}, {"ready", ready}});
    auto& s = st();
    if (s.shown.rewardedVideo) {
        Log::write("ads: a rewarded video is already showing; request ignored");
        return;
    }
    if (!ready) {
        s.shown.notice = AdsState::Notice{kNoVideoNotice, kNoticeSeconds};
        Platform::record("ads", "notice", kNoVideoNotice);
        return;
    }
    s.shown.rewardedVideo = AdsState::Video{placement, kRewardedVideoSeconds, kRewardedVideoSeconds};
    s.onCompleted = std::move(onCompleted);
    Platform::record("ads", "rewardedVideoShown", {{"placement", placement}});
    if (onShown) onShown();
}

void AdsService::closeRewardedVideo() {
    auto& s = st();
    if (!s.shown.rewardedVideo) return;
    Platform::record("ads", "rewardedVideoClosed", {{"remaining", s.shown.rewardedVideo->remaining}});
    s.shown.rewardedVideo.reset();
    s.onCompleted = nullptr;
}

void AdsService::closeInterstitial() {
    auto& s = st();
    if (!s.shown.interstitial) return;
    Platform::record("ads", "interstitialClosed", {{"placement", s.shown.interstitial->placement}});
    s.shown.interstitial.reset();
}

void AdsService::requestExitAd() {
    Platform::record("ads", "exitDialog");
    st().shown.exitDialog = true;
    requestInterstitial(0);
}

void AdsService::exitLeave() {
    auto& s = st();
    if (!s.shown.exitDialog) return;
    // Cleared before quit runs, so a second call returns early.
    s.shown.exitDialog = false;
    Platform::record("ads", "exitLeave");
    if (s.quit)
        s.quit();
    else
        Log::write("ads: leave chosen, but nothing is set to quit the game");
}

void AdsService::exitStay() {
    auto& s = st();
    if (!s.shown.exitDialog) return;
    s.shown.exitDialog = false;
    Platform::record("ads", "exitStay");
}

void AdsService::update(double realSeconds) {
    auto& s = st();
    if (s.shown.notice) {
        s.shown.notice->remaining -= realSeconds;
        if (s.shown.notice->remaining <= 0) s.shown.notice.reset();
    }
    if (s.shown.rewardedVideo) {
        s.shown.rewardedVideo->remaining -= realSeconds;
        if (s.shown.rewardedVideo->remaining <= 0) {
            int placement = s.shown.rewardedVideo->placement;
            // Video and callback are cleared before done() runs, so a reward callback may ask for
            // another video without being turned away or having its new callback wiped. The
            // explicit null is needed because a moved-from std::function has no guaranteed
            // content.
            s.shown.rewardedVideo.reset();
            auto done = std::move(s.onCompleted);
            s.onCompleted = nullptr;
            Platform::record("ads", "rewardedVideoCompleted", {{"placement", placement}});
            if (done) done();
        }
    }
}

void AdsService::attach(Engine& engine) {
    // Each attach adds one more callback; attaching twice would run the countdown at double speed.
    engine.frameEnd.push_back([] { update(Time::unscaledDeltaTime()); });
    AdsOverlay::install();
}

void AdsService::recordEvent(const std::string& name) {
    Platform::record("analytics", "designEvent", {{"name", name}});
    st().log->add({Time::time(), name});
}

void AdsService::setAnalyticsLog(std::unique_ptr<AnalyticsLog> log) {
    // Null means back to memory, so analytics() has a log to return. The old log is destroyed
    // here, and references to it end with it.
    st().log = log ? std::move(log) : std::make_unique<MemoryAnalyticsLog>();
}

AnalyticsLog& AdsService::analytics() { return *st().log; }

std::string AdsService::rateUsLink() { return linkSetting("Ads.RateUsLink", kDefaultRateUsLink); }

std::string AdsService::moreGamesLink() { return linkSetting("Ads.MoreGamesLink", kDefaultMoreGamesLink); }

const AdsState& AdsService::state() {
    auto& s = st();
    s.shown.enabled = enabled();
    s.shown.rewardedReady = rewardedReadyWhenEnabled(s.shown.enabled, s.readySwitch);
    return s.shown;
}

// The quit handler survives a reset; a pending reward callback is dropped without running.
void AdsService::reset() {
    auto& s = st();
    s.shown = AdsState{};
    s.enabledSwitch = true;
    s.readySwitch = true;
    s.onCompleted = nullptr;
    s.log = std::make_unique<MemoryAnalyticsLog>();
}

}  // namespace tc
