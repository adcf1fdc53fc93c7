// The menu, level selection, garage, splash, about and rating screens, menu audio and
// truck paint, on a bare menu layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "game/frontend/Menus_Script_Handler.h"
#include "game/frontend/SoundManager.h"
#include "game/frontend/aboutUsScript.h"
#include "game/frontend/rateUs.h"
#include "game/frontend/test.h"
#include "game/gameplay/GameConstants.h"
#include "packages/ads/AdsService.h"

using namespace tc;
using game::GameConstants;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Runs a fixture scene in its own engine with the ads service attached. The constructor loads the
// scene but runs no frame, so a test can still store preferences before the first frame and have
// the screens read them. Passing false for freshProcess keeps the preferences and GameConstants of
// the previous Menu, which stands for loading the menu again in the same process.
struct Menu {
    std::unique_ptr<Engine> engine;

    explicit Menu(bool freshProcess = true, const char* scene = "Main_Menu") {
        Log::clear();
        // Clears the recorded platform calls even when the process is not fresh, so each Menu
        // counts its ads and links from zero.
        Platform::reset();
        if (freshProcess) {
            Prefs::useMemory();
            GameConstants::resetForNewProcess();
        }
        engine = std::make_unique<Engine>();
        AdsService::reset();
        AdsService::attach(*engine);
        SceneLoader loader(std::string(TC_SOURCE_DIR) + "/tests/fixtures/frontend");
        loader.install(engine->scenes());
        EXPECT_TRUE(engine->scenes().loadNow(scene));
    }
    Scene& scene() { return *engine->scene(); }
    // Throws on a wrong path, which fails the test with the path in the message instead of
    // dereferencing null. The component lookups made on the result are not checked this way.
    SceneObject& obj(const std::string& path) {
        SceneObject* o = scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool active(const std::string& p) { return obj(p).activeInScene(); }
    game::Menus_Script_Handler& menu() { return *obj("/Menu").getComponent<game::Menus_Script_Handler>(); }
    game::test& garage() { return *obj("/UI/Garage").getComponent<game::test>(); }
    // Time advances in steps of a sixtieth of a second, so timing checks look a little before and
    // a little after a deadline, not exactly on it.
    void seconds(double s) { engine->runSeconds(s, kFrame); }
    void frames(int n) { engine->runFrames(n, kFrame); }
    std::vector<ServiceCall> ads(const std::string& call) {
        std::vector<ServiceCall> out;
        for (auto& c : Platform::callsTo("ads"))
            if (c.call == call) out.push_back(c);
        return out;
    }
    UIButton& levelButton(int n) { return *obj("/UI/LevelSelection/L" + std::to_string(n)).getComponent<UIButton>(); }
    // The lock counts as shown only when the images of the button's first two children are both
    // enabled, so the order of the children in the fixture matters.
    bool lockShown(int n) {
        SceneObject& b = obj("/UI/LevelSelection/L" + std::to_string(n));
        return b.child(0)->getComponent<UIImage>()->enabled() && b.child(1)->getComponent<UIImage>()->enabled();
    }
};

TEST(MenuLevelSelection, LockRuleFollowsUnlockLevel) {
    struct Case {
        int stored;  // -1: absent
        int unlocked;
    };
    // An absent value opens level 1 alone, while a stored 0 opens none. A stored 12 goes past the
    // last button and opens all 11.
    for (Case c : {Case{-1, 1}, Case{0, 0}, Case{3, 3}, Case{12, 11}}) {
        SCOPED_TRACE(c.stored);
        Menu m;
        if (c.stored >= 0) Prefs::setInt("unlockLevel", c.stored);
        m.frames(1);
        m.menu().playButton();
        EXPECT_TRUE(m.active("/UI/LevelSelection"));
        EXPECT_FALSE(m.active("/UI/MainMenu"));
        for (int n = 1; n <= 11; ++n) {
            bool open = n <= c.unlocked;
            EXPECT_EQ(m.levelButton(n).interactable, open) << n;
            EXPECT_EQ(m.lockShown(n), !open) << n;
        }
        // The handler keeps the number as it was stored: 12 stays 12 although only 11 levels
        // exist, and an absent value reads as 1.
        EXPECT_EQ(m.menu().playerPrefUnlockValue, c.stored >= 0 ? c.stored : 1);
    }
}

TEST(MenuPlayLevel, StoresTheNumberAndLoadsTheGameplayInTheBackground) {
    // With 0 seconds the scene changes before the interstitial routine has waited its 0.3 s; with
    // 1 second the routine finishes first. The 1.5 seconds run below cover both loads.
    for (double loadSeconds : {0.0, 1.0}) {
        SCOPED_TRACE(loadSeconds);
        Menu m;
        m.engine->scenes().setBackgroundLoadSeconds(loadSeconds);
        m.frames(1);
        m.menu().playButton();
        m.levelButton(1).tap();  // bound to PlayLevel(1)
        EXPECT_EQ(Prefs::getInt("Selected_level", 0), 1);
        EXPECT_TRUE(m.active("/UI/Loading"));
        // The tap only begins the load: the loading screen is up, but the menu stays the active
        // scene until frames have run.
        EXPECT_EQ(m.engine->scenes().activeName(), "Main_Menu");
        m.seconds(1.5);
        EXPECT_EQ(m.engine->scenes().activeName(), "Level1");
        // The interstitial comes only when the load outlasts its 0.3-s routine.
        auto requests = m.ads("interstitial");
        if (loadSeconds > 0.3) {
            ASSERT_EQ(requests.size(), 1u);
            // The fallback of -1 turns a missing placement into a failed comparison instead of an
            // exception.
            EXPECT_EQ(requests[0].args.value("placement", -1), 5);
        } else {
            EXPECT_TRUE(requests.empty());
        }
    }
}

TEST(MenuWatchVideo, NoVideoShowsTheNoticeForOneAndAHalfSeconds) {
    Menu m;
    AdsService::setRewardedReady(false);
    m.frames(1);
    m.menu().WatchVideoClicked(7);
    EXPECT_TRUE(m.active("/UI/NoVideo"));
    EXPECT_TRUE(Log::contains("Video Not Available"));
    EXPECT_EQ(m.menu().levelno, 7);
    // The two waits bracket the 1.5-second limit: the notice is still there at 1.4 s and gone at
    // 1.6 s.
    m.seconds(1.4);
    EXPECT_TRUE(m.active("/UI/NoVideo"));
    m.seconds(0.2);
    EXPECT_FALSE(m.active("/UI/NoVideo"));
    EXPECT_EQ(m.engine->scenes().activeName(), "Main_Menu");
}

TEST(MenuWatchVideo, CompletedVideoStartsTheLockedLevelForThisPlayOnly) {
    Menu m;
    m.frames(1);
    m.menu().WatchVideoClicked(7);
    EXPECT_TRUE(m.menu().watchVideoPending());
    // The extra half second lets the completion be delivered after the video's own length has run
    // out.
    m.seconds(AdsService::kRewardedVideoSeconds + 0.5);
    EXPECT_TRUE(GameConstants::isWatchVideoPlayLevel);
    EXPECT_EQ(Prefs::getInt("Selected_level", 0), 7);
    // The fallback of -1 shows that the key is still absent: the video opens level 7 for this play
    // without raising the stored unlock level.
    EXPECT_EQ(Prefs::getInt("unlockLevel", -1), -1);
    m.frames(2);
    EXPECT_EQ(m.engine->scenes().activeName(), "Level1");
}

TEST(MenuWatchVideo, EachScreenActsOnlyOnItsOwnVideo) {
    {
        // The garage's video adds XP when shown and starts no level when completed.
        Menu m;
        m.frames(1);
        m.obj("/UI/Garage").setActive(true);
        m.garage().WatchVideoClicked();
        m.seconds(AdsService::kRewardedVideoSeconds + 0.5);
        EXPECT_EQ(Prefs::getInt("XP", 0), 300);
        EXPECT_FALSE(GameConstants::isWatchVideoPlayLevel);
        m.frames(2);
        EXPECT_EQ(m.engine->scenes().activeName(), "Main_Menu");
    }
    {
        // The menu's video grants no garage XP.
        Menu m;
        m.frames(1);
        // Opening, closing and reopening the garage exercises its enabling and disabling, so a
        // reaction left behind by either would show up as XP when the menu's video plays.
        m.obj("/UI/Garage").setActive(true);
        m.obj("/UI/Garage").setActive(false);
        m.obj("/UI/Garage").setActive(true);
        m.menu().WatchVideoClicked(4);
        m.seconds(AdsService::kRewardedVideoSeconds + 0.5);
        EXPECT_EQ(Prefs::getInt("XP", 0), 0);
        EXPECT_TRUE(GameConstants::isWatchVideoPlayLevel);
    }
}

TEST(MenuBanner, DelayedOnlyOnTheFirstMenuOfTheProcess) {
    {
        Menu m;
        // No banner at 2.9 s and one at 3.1 s puts the delay at about three seconds.
        m.seconds(2.9);
        EXPECT_TRUE(m.ads("banner").empty());
        m.seconds(0.2);
        EXPECT_EQ(m.ads("banner").size(), 1u);
    }
    {
        // Keeps the process state of the first menu, so the banner comes within one frame. The
        // count is 1 and not 2 because the constructor cleared the earlier call.
        Menu again(false);
        again.frames(1);
        EXPECT_EQ(again.ads("banner").size(), 1u);
    }
}

TEST(MenuBackKey, ExitAdOnTheMainMenuOnly) {
    Menu m;
    m.frames(1);
    Input::pressKey("escape");
    m.frames(1);
    Input::releaseKey("escape");
    EXPECT_EQ(m.ads("exitDialog").size(), 1u);
    m.menu().playButton();
    // The key was released above, so this is a new press. With the level selection open it must
    // add no second exit dialog, and the count stays at 1.
    Input::pressKey("escape");
    m.frames(1);
    Input::releaseKey("escape");
    EXPECT_EQ(m.ads("exitDialog").size(), 1u);
}

// ---- garage -------------------------------------------------------------------------

TEST(Garage, FreshStore) {
    Menu m;
    m.frames(1);
    m.obj("/UI/Garage").setActive(true);
    EXPECT_EQ(m.obj("/UI/Garage/XP").getComponent<UIText>()->text, "   0");
    // Opening the garage stores the first truck as owned. These keys count from 1 while truckNo
    // and CheckTruck count from 0, so truck 0 belongs to unLockTruck1.
    EXPECT_EQ(Prefs::getInt("unLockTruck1", 0), 1);
    EXPECT_TRUE(m.active("/UI/Garage/Select"));
    EXPECT_FALSE(m.active("/UI/Garage/Locked"));
    // Indexed by the zero-based truck number. Entry 0 is null because the first truck is already
    // owned and the loop starts at 1.
    const char* prices[] = {nullptr, "You Need 3000 XPs to Buy This Truck.", "You Need 6000 XPs to Buy This Truck."};
    for (int n = 1; n <= 2; ++n) {
        m.garage().CheckTruck(n);
        EXPECT_EQ(m.obj("/UI/Garage/Locked/BuyText").getComponent<UIText>()->text, prices[n]);
        EXPECT_TRUE(m.active("/UI/Garage/Locked"));
        EXPECT_FALSE(m.active("/UI/Garage/Select"));
    }
}

TEST(Garage, BrowsingLimitsAndTiming) {
    Menu m;
    m.frames(1);
    m.obj("/UI/Garage").setActive(true);
    game::test& g = m.garage();
    auto* click = m.obj("/Sound/Click").getComponent<AudioSource>();
    auto* left = m.obj("/UI/Garage/Left").getComponent<UIButton>();
    auto* right = m.obj("/UI/Garage/Right").getComponent<UIButton>();
    auto* anim = m.obj("/UI/Garage").getComponent<Animator>();

    // The truck number changes at once, but the display follows a second later and the arrows
    // answer again only after two. The waits of 0.95, 0.1 and 1.0 s land just before and just
    // after those moments.
    g.OnNextButton();
    EXPECT_EQ(g.truckNo, 1);
    EXPECT_TRUE(m.active("/UI/Garage/Right"));
    EXPECT_FALSE(left->interactable);
    EXPECT_TRUE(right->interactable);
    EXPECT_FALSE(anim->getBool("Button"));
    m.seconds(0.95);
    EXPECT_TRUE(m.active("/UI/Garage/Displays/Truck0"));
    m.seconds(0.1);  // 1 s after the press: the truck on show changes
    EXPECT_TRUE(anim->getBool("Button"));
    EXPECT_FALSE(m.active("/UI/Garage/Displays/Truck0"));
    EXPECT_TRUE(m.active("/UI/Garage/Displays/Truck1"));
    EXPECT_FALSE(left->interactable);
    m.seconds(1.0);  // 2 s after the press: the arrows come back
    EXPECT_TRUE(left->interactable);

    g.OnNextButton();
    EXPECT_EQ(g.truckNo, 2);
    // Reaching the last truck hides the object named Left, and reaching the first one hides Right,
    // as checked further down.
    EXPECT_FALSE(m.active("/UI/Garage/Left"));
    m.seconds(2.1);
    int clicks = click->starts();
    g.OnNextButton();  // no wrap-around, not even a click
    EXPECT_EQ(g.truckNo, 2);
    EXPECT_EQ(click->starts(), clicks);

    // Two calls without a wait between them take truckNo from 2 to 0, so the pause holds back the
    // buttons, not the method itself.
    g.OnBackButton();
    g.OnBackButton();
    EXPECT_EQ(g.truckNo, 0);
    EXPECT_FALSE(m.active("/UI/Garage/Right"));
    clicks = click->starts();
    g.OnBackButton();  // at the first truck: click, animation and wait still run
    EXPECT_EQ(g.truckNo, 0);
    EXPECT_EQ(click->starts(), clicks + 1);
    EXPECT_FALSE(right->interactable);
    m.seconds(2.1);
    EXPECT_TRUE(m.active("/UI/Garage/Displays/Truck0"));
    EXPECT_TRUE(right->interactable);
}

TEST(Garage, BuyingNeedsTheFullPrice) {
    // The exact price and one XP less test the boundary: 3000 buys the truck and leaves 0, while
    // 2999 buys nothing and stays as it was.
    for (int xp : {3000, 2999}) {
        SCOPED_TRACE(xp);
        Menu m;
        Prefs::setInt("XP", xp);
        m.frames(1);
        m.obj("/UI/Garage").setActive(true);
        m.garage().OnNextButton();
        // Buying right after browsing works because truckNo is already 1, even though the display
        // has not changed yet. The purchase is stored under unLockTruck2.
        m.garage().BuyButtonClicked();
        bool bought = xp >= 3000;
        EXPECT_EQ(Prefs::getInt("unLockTruck2", 0), bought ? 1 : 0);
        EXPECT_EQ(Prefs::getInt("XP", 0), bought ? 0 : xp);
        EXPECT_EQ(m.active("/UI/Garage/Select"), bought);
        if (bought) {
            EXPECT_EQ(m.obj("/UI/Garage/XP").getComponent<UIText>()->text, " 0");
        }
    }
}

TEST(Garage, OwnershipSurvivesARestartAndXpShowsGroupSeparators) {
    Menu m;
    Prefs::setInt("XP", 1500 + 1200 + 3000);
    m.frames(1);
    m.obj("/UI/Garage").setActive(true);
    // The label has three leading spaces when the garage opens and one after XP changes, so the
    // exact strings differ. Here 5,700 less the price of 3,000 leaves 2,700.
    EXPECT_EQ(m.obj("/UI/Garage/XP").getComponent<UIText>()->text, "   5,700");
    m.garage().OnNextButton();
    m.garage().BuyButtonClicked();
    EXPECT_EQ(m.obj("/UI/Garage/XP").getComponent<UIText>()->text, " 2,700");
    // A new menu load in the same process: the truck stays owned.
    Menu again(false);
    again.frames(1);
    again.obj("/UI/Garage").setActive(true);
    again.garage().CheckTruck(1);
    EXPECT_TRUE(again.active("/UI/Garage/Select"));
    EXPECT_EQ(game::test::groupDigits(1500), "1,500");
    EXPECT_EQ(game::test::groupDigits(1234567), "1,234,567");
    // The minus sign must not count as a digit when the separators are placed.
    EXPECT_EQ(game::test::groupDigits(-1200), "-1,200");
}

TEST(Garage, VideoRewardIsGrantedOncePerShownVideo) {
    Menu m;
    m.frames(1);
    m.obj("/UI/Garage").setActive(true);
    m.garage().WatchVideoClicked();
    // The reward is there half a second after the request. The later wait, longer than a whole
    // video, shows that neither this video's completion nor the menu's video adds another 300.
    m.seconds(0.5);
    EXPECT_EQ(Prefs::getInt("XP", 0), 300);
    EXPECT_EQ(m.obj("/UI/Garage/XP").getComponent<UIText>()->text, " 300");
    // Another video that the garage did not ask for.
    m.menu().WatchVideoClicked(3);
    m.seconds(AdsService::kRewardedVideoSeconds + 0.5);
    EXPECT_EQ(Prefs::getInt("XP", 0), 300);
}

TEST(Garage, SelectStoresTheTruckAndLoadsTheGameplayAtOnce) {
    Menu m;
    // Owning the third truck is needed for the selection below; its stored choice is the
    // zero-based 2.
    Prefs::setInt("unLockTruck3", 1);
    m.frames(1);
    m.obj("/UI/Garage").setActive(true);
    m.garage().OnNextButton();
    m.seconds(2.1);
    m.garage().OnNextButton();
    m.garage().SelectButton();
    EXPECT_EQ(Prefs::getInt("TruckSelected", -1), 2);
    EXPECT_TRUE(m.active("/UI/MainMenu"));
    EXPECT_FALSE(m.active("/UI/Garage"));
    m.frames(1);
    EXPECT_EQ(m.engine->scenes().activeName(), "Level1");
}

// ---- splash, rating, about ----------------------------------------------------------

TEST(Splash, VideoEndLoadsTheMenu) {
    Menu m(true, "Splash");
    m.frames(2);
    EXPECT_EQ(m.engine->scenes().activeName(), "Main_Menu");
    EXPECT_TRUE(Log::contains("Loading...Main_Menu"));
    // Stops the test here if no video call was recorded, since the next line reads the first
    // element.
    ASSERT_FALSE(Platform::callsTo("video").empty());
    EXPECT_EQ(Platform::callsTo("video")[0].args, "video/Brenvik.mp4");
}

TEST(RateDialog, OnlyNeverIsRemembered) {
    for (const char* button : {"RateUsClicked", "NotNowClicked", "NeverClicked"}) {
        SCOPED_TRACE(button);
        // A new Menu for each button empties the preferences and recorded calls, so one choice
        // cannot affect the next.
        Menu m;
        m.frames(1);
        m.menu().rateUSButton();
        EXPECT_TRUE(m.active("/UI/Rate"));
        auto* r = m.obj("/UI/Rate").getComponent<game::rateUs>();
        std::string b = button;
        if (b == "RateUsClicked") r->RateUsClicked();
        if (b == "NotNowClicked") r->NotNowClicked();
        if (b == "NeverClicked") r->NeverClicked();
        EXPECT_FALSE(m.active("/UI/Rate"));
        EXPECT_EQ(Prefs::getInt("RateUs", 0), b == "NeverClicked" ? 1 : 0);
        bool linkOpened = false;
        for (auto& c : Platform::callsTo("link"))
            if (c.call == "open") linkOpened = true;
        EXPECT_EQ(linkOpened, b == "RateUsClicked");
    }
}

TEST(AboutScreen, LinksAndClicks) {
    Menu m;
    m.frames(1);
    m.menu().AboutUsClicked();
    auto* about = m.obj("/UI/About").getComponent<game::aboutUsScript>();
    auto* click = m.obj("/Sound/Click").getComponent<AudioSource>();
    // Counted after the screen has opened, so a click made by opening it does not matter. The four
    // game links must add none, the other two buttons one each.
    int before = click->starts();
    about->game1Clicked();
    about->game2Clicked();
    about->game3Clicked();
    about->game4Clicked();
    EXPECT_EQ(click->starts(), before);
    about->facebookButtonClicked();
    about->moreButtonClicked();
    EXPECT_EQ(click->starts(), before + 2);
    int opened = 0;
    for (auto& c : Platform::callsTo("link")) {
        EXPECT_EQ(c.call, "open") << c.args.dump();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(c.args.get<std::string>().rfind("https://", 0), 0u);
        ++opened;
    }
    EXPECT_EQ(opened, 6);
}

// ---- menu audio and paint -----------------------------------------------------------

TEST(MenuAudio, DefaultsAndNothingStoredUntilASliderMoves) {
    Menu m;
    m.frames(2);
    auto* sm = m.obj("/MenuAudio").getComponent<game::SoundManager>();
    EXPECT_EQ(sm->musicValue, 0.4f);
    EXPECT_EQ(sm->soundValue, 0.8f);
    EXPECT_EQ(m.obj("/UI/Settings/MenuMusicSlider").getComponent<UISlider>()->value(), 0.4f);
    EXPECT_EQ(m.obj("/UI/Settings/MenuSoundSlider").getComponent<UISlider>()->value(), 0.8f);
    EXPECT_TRUE(m.obj("/MenuAudio/Music").getComponent<AudioSource>()->isPlaying());
    // The fallback of -1 proves that the keys are absent: showing the defaults on the sliders must
    // not write them to the store.
    EXPECT_EQ(Prefs::getFloat("MusicValue", -1), -1);
    EXPECT_EQ(Prefs::getFloat("FXValue", -1), -1);
    m.obj("/UI/Settings/MenuMusicSlider").getComponent<UISlider>()->setValue(0.25f);
    EXPECT_EQ(Prefs::getFloat("MusicValue", -1), 0.25f);
    EXPECT_EQ(m.obj("/MenuAudio/Music").getComponent<AudioSource>()->volume, 0.25f);
    m.obj("/UI/Settings/MenuSoundSlider").getComponent<UISlider>()->setValue(0.5f);
    EXPECT_EQ(Prefs::getFloat("FXValue", -1), 0.5f);
}

TEST(TruckPaint, EachClassPaintsItsSlot) {
    // Pairs each painted object with the one material slot it may change. The loop below also
    // checks that all its other slots keep PaintBase, so painting a neighbouring slot fails.
    const std::pair<const char*, size_t> slots[] = {{"truckcolor", 0}, {"front_BodyColorChange", 1},
                                                    {"BackColorchange", 3}, {"SideBarColorChange", 4},
                                                    {"BackColor", 6}};
    // An absent choice (-1) and an unknown one (7) both give red, the same as truck 0.
    const std::pair<int, const char*> choices[] = {{-1, "PaintRed"}, {0, "PaintRed"}, {1, "PaintGreen"},
                                                   {2, "PaintBlue"}, {7, "PaintRed"}};
    for (auto [stored, colour] : choices) {
        SCOPED_TRACE(stored);
        Menu m;
        if (stored >= 0) Prefs::setInt("TruckSelected", stored);
        m.engine->scenes().loadNow("Main_Menu");  // paint reads the choice when it starts
        m.frames(1);
        for (auto [name, slot] : slots) {
            auto* r = m.obj(std::string("/PaintedTruck/") + name).getComponent<MeshRenderer>();
            for (size_t s = 0; s < r->materials.size(); ++s)
                EXPECT_EQ(r->materials[s]->name, s == slot ? colour : "PaintBase") << name << " slot " << s;
        }
    }
}

}  // namespace
