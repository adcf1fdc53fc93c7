/*
 * Checks the ad cards as the player meets them: what is drawn and who gets the touch. Requests go
 * to the ad service, frames are stepped, and the tests then read the UI draw list by name and tap
 * at screen points. A button filling the canvas under the cards tells whether a touch got through:
 * banner, native panel and notice let it pass, while interstitial, video and exit question keep
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiSystem.h"
#include "packages/ads/AdsOverlay.h"
#include "packages/ads/AdsService.h"
#include "tests/support/TestEngine.h"
#include "tests/support/UiRects.h"

using namespace tc;

namespace {

// A canvas with one big button under where the ad cards go, the ad service attached.
struct AdsOnScreen : ::testing::Test {
    tctest::TestEngine t;
    UIButton* under = nullptr;
    int quits = 0;

    void SetUp() override {
        Platform::setScreenSize(1280, 720);
        // Service and UI state is held statically, so what an earlier test left behind goes before
        // anything is hooked up to this engine.
        AdsService::reset();
        UiSystem::reset();
        UiSystem::install(t.engine);
        AdsService::attach(t.engine);
        AdsService::setQuitHandler([this] { ++quits; });
        auto& canvas = t.scene->createObject("Canvas");
        tctest::fillParent(canvas);
        auto& b = t.scene->createObject("Whole", &canvas);
        tctest::fillParent(b);
        b.addComponent<UIImage>();
        under = &b.addComponent<UIButton>();
        t.start();
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is taken out before the fixture is
        // gone.
        AdsService::setQuitHandler(nullptr);
        AdsService::reset();
    }

    bool drawn(const std::string& name) {
        for (auto& i : UiSystem::drawList())
            if (i.name == name) return true;
        return false;
    }
    std::string textOf(const std::string& name) {
        for (auto& i : UiSystem::drawList())
            if (i.name == name) return i.text;
        return "";
    }
    // Asks the overlay for its layout instead of fixing coordinates, so the tests still hold when
    // a button moves. The size has to match the one given to Platform in SetUp, or taps could land
    // beside the button.
    Vec2 centreOf(const std::string& button) {
        for (auto& b : AdsOverlay::buttons(AdsService::state(), 1280, 720))
            if (b.name == button) return {b.x + b.width / 2, b.y + b.height / 2};
        ADD_FAILURE() << button << " is not on screen";
        return {-1, -1};
    }
    // Where an answer of the exit question is, whatever lies over it.
    Vec2 exitButtonCentre(const std::string& button) {
        // A state with nothing but the question set, so the answer's place can be found even while
        // an ad covers it.
        AdsState question;
        question.exitDialog = true;
        for (auto& b : AdsOverlay::buttons(question, 1280, 720))
            if (b.name == button) return {b.x + b.width / 2, b.y + b.height / 2};
        ADD_FAILURE() << button << " is not on the question";
        return {-1, -1};
    }
    // A press and release at p over two frames; whether the canvas button saw the press.
    bool tapAt(Vec2 p) {
        Input::pointer({PointerEvent::Press, 1, p});
        t.frames(1);
        // Read between press and release, since the release clears it.
        bool seen = under->pressed();
        Input::pointer({PointerEvent::Release, 1, p});
        t.frames(1);
        return seen;
    }
};

}  // namespace

TEST_F(AdsOnScreen, NothingShownLeavesTheCanvasAlone) {
    t.frames(1);
    for (auto& i : UiSystem::drawList()) EXPECT_NE(i.name.rfind("ads.", 0), 0u) << i.name;
    EXPECT_TRUE(tapAt({640, 360})) << "with no ad up the game's controls get the touch";
}

TEST_F(AdsOnScreen, BannerAndNativePanelAreDrawnButLetTouchesThrough) {
    AdsService::requestBanner();
    AdsService::requestNativeAd("/GamePlay", 0);
    t.seconds(20);
    EXPECT_TRUE(drawn("ads.banner"));
    EXPECT_TRUE(drawn("ads.native"));
    EXPECT_TRUE(tapAt({640, 360}));
    AdsService::dismissNativeAd(0);
    t.frames(1);
    EXPECT_FALSE(drawn("ads.native"));
    EXPECT_TRUE(drawn("ads.banner")) << "the banner stays";
}

TEST_F(AdsOnScreen, InterstitialCardHoldsTheScreenUntilClosed) {
    AdsService::requestInterstitial(2);
    t.seconds(10);
    ASSERT_TRUE(drawn("ads.interstitial"));
    ASSERT_TRUE(drawn("ads.close"));
    EXPECT_FALSE(tapAt({640, 360})) << "a touch on the card does not reach the game";
    // A touch on the card itself is swallowed and does not close it.
    EXPECT_TRUE(AdsService::state().interstitial);
    EXPECT_FALSE(tapAt(centreOf("ads.close")));
    EXPECT_FALSE(AdsService::state().interstitial);
    EXPECT_FALSE(drawn("ads.interstitial"));
    EXPECT_TRUE(tapAt({640, 360}));
}

TEST_F(AdsOnScreen, RewardedVideoCountsDownAndRewardsOnlyWhenWatched) {
    struct Case {
        const char* what;
        bool closeEarly;
        int shown, completed;
    };
    for (const Case& c : {Case{"watched to the end", false, 1, 1}, Case{"closed early", true, 1, 0}}) {
        SCOPED_TRACE(c.what);
        int shown = 0, completed = 0;
        AdsService::requestRewardedVideo(4, [&] { ++shown; }, [&] { ++completed; });
        t.frames(1);
        ASSERT_TRUE(drawn("ads.video"));
        // Seconds are rounded up: just after the start nearly 5 remain and read 5, and after 2.1 s
        // about 2.9 remain and read 3.
        EXPECT_EQ(textOf("ads.video.text"), "Rewarded video\nReward in 5 s");
        t.seconds(2.1);
        EXPECT_EQ(textOf("ads.video.text"), "Rewarded video\nReward in 3 s");
        EXPECT_FALSE(tapAt({640, 360}));
        if (c.closeEarly) {
            EXPECT_FALSE(tapAt(centreOf("ads.videoClose")));
        }
        // Together with the 2.1 s this passes the 5 s mark, so a reward that still came after an
        // early close would be counted.
        t.seconds(4);
        EXPECT_FALSE(drawn("ads.video"));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(completed, c.completed);
    }
}

TEST_F(AdsOnScreen, NoVideoNoticeIsShownForAWhile) {
    AdsService::setRewardedReady(false);
    AdsService::requestRewardedVideo(4, nullptr, nullptr);
    t.frames(1);
    EXPECT_EQ(textOf("ads.notice.text"), AdsService::kNoVideoNotice);
    EXPECT_TRUE(tapAt({640, 360})) << "a notice does not hold the screen";
    t.seconds(AdsService::kNoticeSeconds + 0.5);
    EXPECT_FALSE(drawn("ads.notice"));
}

TEST_F(AdsOnScreen, ExitDialogLeaveQuitsAndStayCloses) {
    struct Case {
        const char* button;
        int quits;
    };
    for (const Case& c : {Case{"ads.stay", 0}, Case{"ads.leave", 1}}) {
        SCOPED_TRACE(c.button);
        // Reset in each pass, so that the quit expected from leave is judged on its own.
        quits = 0;
        AdsService::requestExitAd();
        t.frames(1);
        ASSERT_TRUE(drawn("ads.exit"));
        EXPECT_EQ(textOf("ads.exit.text"), "Do you want to leave the game?");
        EXPECT_TRUE(AdsService::state().interstitial) << "the exit dialog comes with interstitial 0";
        // The full-screen ad lies over the question: only its Close works until it goes.
        const Vec2 answer = exitButtonCentre(c.button);
        // Tapped where the answer will be once the ad is gone, to show that the ad takes the touch
        // and nothing answers through it.
        EXPECT_FALSE(tapAt(answer));
        EXPECT_TRUE(AdsService::state().exitDialog) << "the question under the ad cannot be answered";
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(tapAt(centreOf("ads.close")));
        EXPECT_FALSE(AdsService::state().interstitial);
        EXPECT_TRUE(AdsService::state().exitDialog) << "closing the ad leaves the question as it was";
        EXPECT_FALSE(tapAt(centreOf(c.button)));
        EXPECT_FALSE(AdsService::state().exitDialog);
        EXPECT_EQ(quits, c.quits);
    }
}

TEST_F(AdsOnScreen, SwitchedOffDrawsNoAds) {
    AdsService::setEnabled(false);
    AdsService::requestBanner();
    AdsService::requestInterstitial(3);
    t.frames(1);
    EXPECT_FALSE(drawn("ads.banner"));
    EXPECT_FALSE(drawn("ads.interstitial"));
    // Being undrawn is not enough: an unseen card that still held the touch would block the game.
    EXPECT_TRUE(tapAt({640, 360}));
}

TEST_F(AdsOnScreen, AHeldControlIsStillLetGoWhenACardComesUp) {
    Input::pointer({PointerEvent::Press, 1, {640, 360}});
    t.frames(1);
    ASSERT_TRUE(under->pressed());
    // The card is requested while the finger is down, and the release arrives in the same frame. A
    // card may hold back new presses, but if it held back this release too, the button would stay
    // pressed.
    AdsService::requestInterstitial(1);
    Input::pointer({PointerEvent::Release, 1, {640, 360}});
    t.frames(1);
    EXPECT_FALSE(under->pressed()) << "a pedal held when the card appeared must not stay down";
}
