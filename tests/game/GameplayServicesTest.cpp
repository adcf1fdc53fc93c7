/*
 * Checks the layer between the game and the ad, analytics and store services. Requests are read
 * back from the platform's call record or from the ad service's state, and scaled time is moved on
 * to see when each one arrives. Rewarded video results come back through two events shared by the
 * whole program, to which components or plain functions subscribe. Those events outlive a test's
 * scene, so tests have to unsubscribe or clear them before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/services/OutsideServices.h"
#include "packages/ads/AdsService.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/TestEngine.h"

using game::OutsideServices;
using tctest::GameplayHarness;

namespace {

// The ad and analytics requests in the order they arrived, with their scaled times.
struct Request {
    // Design events are stored as the word event, a blank and the recorded name, which lets one
    // list hold both kinds of request.
    std::string call;
    // -1 when the call carried no placement, as for analytics events.
    int placement;
    double time;
};

std::vector<Request> requests() {
    std::vector<Request> out;
    for (auto& c : tc::Platform::calls()) {
        if (c.service != "ads" && c.service != "analytics") continue;
        int p = c.args.is_object() ? c.args.value("placement", -1) : -1;
        std::string call = c.call == "designEvent" ? "event " + c.args.value("name", std::string()) : c.call;
        out.push_back({call, p, c.time});
    }
    return out;
}

// A subscriber component that counts the events it was given.
struct Viewer : tc::Behaviour {
    int shown = 0, completed = 0;
    void onShown() { ++shown; }
    void onCompleted() { ++completed; }
    // Subscribing and unsubscribing follow the object's active state, so switching the object off
    // is enough to stop the counting.
    void onActivate() override {
        OutsideServices::rewardedVideoShown.subscribe(*this, &Viewer::onShown);
        OutsideServices::rewardedVideoCompleted.subscribe(*this, &Viewer::onCompleted);
    }
    void onDeactivate() override {
        OutsideServices::rewardedVideoShown.unsubscribe(*this, &Viewer::onShown);
        OutsideServices::rewardedVideoCompleted.unsubscribe(*this, &Viewer::onCompleted);
    }
};

// Subscribes and never unsubscribes.
struct Forgetful : tc::Behaviour {
    int completed = 0;
    void onCompleted() { ++completed; }
    void onActivate() override { OutsideServices::rewardedVideoCompleted.subscribe(*this, &Forgetful::onCompleted); }
};

}  // namespace

TEST(GameplayServices, BlanksBecomeUnderscores) {
    struct Case {
        const char* name;
        const char* recorded;
    };
    const Case cases[] = {{"Level Fail", "Level_Fail"},
                          {"Level Complete 7", "Level_Complete_7"},
                          {"Back to Main Manu", "Back_to_Main_Manu"},
                          {"Plain", "Plain"},
                          {" two  blanks ", "_two__blanks_"}};
    // A new engine and a reset per case keep earlier events out of the record, which has to hold
    // exactly one. Each blank becomes its own underscore, so two in a row give two, and leading
    // and trailing ones are kept.
    for (const Case& c : cases) {
        tctest::TestEngine t;
        tc::AdsService::reset();
        OutsideServices::recordDesignEvent(c.name);
        auto events = tc::AdsService::analytics().events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, c.recorded);
        EXPECT_EQ(tc::Platform::callsTo("analytics").at(0).args["name"], c.recorded);
    }
}

TEST(GameplayServices, ServiceSeesEachRequestWithItsPlacementAtTheRightTime) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 4);
    h.start();
    h.frames(1);
    h.call("Ok_dailoug_pressed");
    h.seconds(1);
    tc::Platform::clearCalls();

    double pausedAt = tc::Time::time();
    h.call("pause_game_play");
    h.seconds(5);  // paused: scaled time hardly moves
    h.call("resume_game_play");
    h.seconds(1);
    double completedAt = tc::Time::time();
    h.controller().level_complete_dailoug();
    h.seconds(2.1);
    // The load lasts one second, twice the time run after home, so the request list is read before
    // the next scene can take over.
    h.engine.scenes().setBackgroundLoadSeconds(1);
    double homeAt = tc::Time::time();
    h.call("home");
    h.seconds(0.5);

    auto r = requests();
    std::vector<std::string> calls;
    for (auto& x : r) calls.push_back(x.call + "/" + std::to_string(x.placement));
    // The order is part of the check: pausing asks for the native ad before the interstitial, and
    // completing the level sends its native ad and event at once but its interstitial two seconds
    // later.
    std::vector<std::string> expected{"nativeAd/0",       "interstitial/3",        "dismissNativeAd/0",
                                      "nativeAd/0",       "event Level_Complete_4/-1", "interstitial/2",
                                      "interstitial/1",   "event Back_to_Main_Manu/-1"};
    ASSERT_EQ(calls, expected);
    const double frame = 1.0 / 60;
    EXPECT_NEAR(r[0].time, pausedAt, 1e-9);
    EXPECT_NEAR(r[1].time, pausedAt, 1e-9);
    EXPECT_GT(r[2].time, pausedAt);
    EXPECT_NEAR(r[2].time, pausedAt + 5 * 0.00001, 1e-6) << "five paused seconds are microseconds of game time";
    EXPECT_NEAR(r[3].time, completedAt, 1e-9);
    // A wait ends on a frame, so the request may come up to two frames late but not early; the
    // small allowance covers rounding in the summed time. The same holds for the 0.4 s wait after
    // home.
    EXPECT_GE(r[5].time, completedAt + 2 - 1e-6);
    EXPECT_LT(r[5].time, completedAt + 2 + 2 * frame);
    EXPECT_GE(r[6].time, homeAt + 0.4 - 1e-6);
    EXPECT_LT(r[6].time, homeAt + 0.4 + 2 * frame);
    // The state holds the latest interstitial, so placement 1 from home has replaced placement 2
    // from the completed level.
    EXPECT_EQ(tc::AdsService::state().interstitial->placement, 1);
}

TEST(GameplayServices, RewardedVideoReachesEverySubscriber) {
    tctest::TestEngine t;
    tc::AdsService::reset();
    tc::AdsService::attach(t.engine);
    auto& a = t.scene->createObject("Menu").addComponent<Viewer>();
    auto& b = t.scene->createObject("Garage").addComponent<Viewer>();
    int plain = 0;
    int id = OutsideServices::rewardedVideoCompleted.subscribe([&] { ++plain; });
    t.start();

    ASSERT_TRUE(OutsideServices::isRewardedVideoReady(OutsideServices::kRewardedPlacement));
    OutsideServices::requestRewardedVideo();
    // No time has passed since the request: the shown event is raised within the call itself,
    // while completion has to wait for the video's full length.
    EXPECT_EQ(a.shown, 1);
    EXPECT_EQ(b.shown, 1);
    EXPECT_EQ(a.completed + b.completed + plain, 0);
    t.seconds(tc::AdsService::kRewardedVideoSeconds - 0.5);
    EXPECT_EQ(a.completed, 0);
    t.seconds(1);
    EXPECT_EQ(a.completed, 1);
    EXPECT_EQ(b.completed, 1);
    EXPECT_EQ(plain, 1);

    // The garage goes away properly; the menu closes the next video early.
    b.object().setActive(false);
    OutsideServices::rewardedVideoCompleted.unsubscribe(id);
    OutsideServices::requestRewardedVideo();
    EXPECT_EQ(a.shown, 2);
    EXPECT_EQ(b.shown, 1);
    t.seconds(1);
    tc::AdsService::closeRewardedVideo();
    t.seconds(10);
    EXPECT_EQ(a.completed, 1) << "closed early: shown only";
    EXPECT_EQ(plain, 1);
    // The component a is still subscribed to both shared events. Clearing them keeps its entries
    // out of the following tests, one of which counts subscribers exactly.
    OutsideServices::rewardedVideoShown.clear();
    OutsideServices::rewardedVideoCompleted.clear();
}

TEST(GameplayServices, SubscriberGoneWithoutUnsubscribingIsSkipped) {
    int survivorCalls = 0;
    {
        tctest::TestEngine t;
        tc::AdsService::reset();
        tc::AdsService::attach(t.engine);
        // This component has no onDeactivate, so its subscription is still in the event when the
        // scene is destroyed at the end of the block.
        t.scene->createObject("Old").addComponent<Forgetful>();
        t.start();
    }  // the scene and its component are gone, the subscription is not
    tctest::TestEngine t;
    tc::AdsService::attach(t.engine);
    auto& now = t.scene->createObject("New").addComponent<Forgetful>();
    OutsideServices::rewardedVideoCompleted.subscribe([&] { ++survivorCalls; });
    t.start();
    // The two are the new component and the plain function; the entry of the destroyed component
    // is not counted.
    EXPECT_EQ(OutsideServices::rewardedVideoCompleted.subscribers(), 2u);
    OutsideServices::requestRewardedVideo();
    t.seconds(tc::AdsService::kRewardedVideoSeconds + 0.1);
    EXPECT_EQ(now.completed, 1);
    EXPECT_EQ(survivorCalls, 1);
    OutsideServices::rewardedVideoShown.clear();
    OutsideServices::rewardedVideoCompleted.clear();
}

TEST(GameplayServices, HandlersMayUnsubscribeWhileTheEventRuns) {
    game::ServiceEvent e;
    int first = 0, second = 0, third = 0;
    // Captured by reference and assigned only after the first handler is subscribed, so that
    // handler reads the real id when the event is raised.
    int idSecond = 0;
    e.subscribe([&] {
        ++first;
        e.unsubscribe(idSecond);
        e.subscribe([&] { ++third; });
    });
    idSecond = e.subscribe([&] { ++second; });
    e.raise();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "removed during the raise";
    EXPECT_EQ(third, 0) << "added during the raise waits for the next one";
    // The first handler runs again here and adds another third handler, which also has to wait.
    // Only the one added during the first raise counts, hence 1 and not 2.
    e.raise();
    EXPECT_EQ(third, 1);
}

TEST(GameplayServices, ThrowingHandlerDoesNotStopTheOthers) {
    tctest::TestEngine t;
    game::ServiceEvent e;
    int after = 0;
    // Subscribed first so that it runs before the counting handler; the exception must not leave
    // raise, or the second handler would be missed and the test would fail.
    e.subscribe([] { throw std::runtime_error("broken handler"); });
    e.subscribe([&] { ++after; });
    e.raise();
    EXPECT_EQ(after, 1);
}

TEST(GameplayServices, NoVideoReadyShowsTheNotice) {
    tctest::TestEngine t;
    tc::AdsService::reset();
    tc::AdsService::attach(t.engine);
    auto& v = t.scene->createObject("Menu").addComponent<Viewer>();
    t.start();
    // With no video ready, a request raises neither event and puts up a notice instead, so
    // subscribers are not told of a video that was not played.
    tc::AdsService::setRewardedReady(false);
    EXPECT_FALSE(OutsideServices::isRewardedVideoReady(OutsideServices::kRewardedPlacement));
    OutsideServices::requestRewardedVideo();
    ASSERT_TRUE(tc::AdsService::state().notice);
    EXPECT_EQ(tc::AdsService::state().notice->text, "No Video is Availble, Please Try Later.");
    t.seconds(10);
    EXPECT_EQ(v.shown, 0);
    EXPECT_EQ(v.completed, 0);
    EXPECT_FALSE(tc::AdsService::state().notice) << "the notice goes away by itself";
    // Switching the viewer off removes its subscriptions from the shared events while the
    // component still exists.
    v.object().setActive(false);
}

TEST(GameplayServices, StoreLinksAreAllowedHttpsPages) {
    tctest::TestEngine t;
    tc::AdsService::reset();
    std::string rate = OutsideServices::rateUsLink();
    std::string more = OutsideServices::moreGamesLink();
    EXPECT_EQ(rate, tc::AdsService::kDefaultRateUsLink);
    EXPECT_EQ(more, tc::AdsService::kDefaultMoreGamesLink);
    EXPECT_TRUE(tc::Platform::openLink(rate));
    EXPECT_TRUE(tc::Platform::openLink(more));

    // The links are looked up on each call, so a stored value takes effect at once. A stored link
    // that is not https is passed over for the default, as the second one shows.
    tc::Prefs::setString("Ads.RateUsLink", "https://transport-cadet.example/store/v2");
    tc::Prefs::setString("Ads.MoreGamesLink", "javascript:alert(1)");
    EXPECT_EQ(OutsideServices::rateUsLink(), "https://transport-cadet.example/store/v2");
    EXPECT_EQ(OutsideServices::moreGamesLink(), tc::AdsService::kDefaultMoreGamesLink) << "only https links";
}
