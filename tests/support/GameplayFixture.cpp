/*
 * Builds a small gameplay scene and a menu scene in code and runs them in an engine for tests. The
 * harness constructor first clears the state shared by the whole process, then installs a loader
 * that picks a builder by scene name, so start() and any later reload by the game get a freshly
 * built scene. Tests then drive it with frames, taps, named method calls and the back key. They
 * read results from the scene's objects through accessors that look them up by path, or from the
 * service calls recorded by the platform layer.
 */
#include "tests/support/GameplayFixture.h"

#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/core/Binding.h"
#include "engine/core/Registry.h"
#include "engine/ui/UISlider.h"
#include "game/gameplay/GameConstants.h"
#include "game/services/OutsideServices.h"
#include "packages/ads/AdsService.h"

namespace tctest {

namespace {

// Sets a name and a length but no sound data; the length is what tests can time playback against.
std::shared_ptr<tc::AudioClip> clip(const std::string& name, float length) {
    auto c = std::make_shared<tc::AudioClip>();
    c->name = name;
    c->length = length;
    return c;
}

// A null parent puts the source at the root of the scene, as with the horn. Volume stays at the
// component's default unless the caller changes it.
tc::AudioSource& addSource(tc::Scene& s, tc::SceneObject* parent, const std::string& name, float length,
                           bool loop = false) {
    auto& src = s.createObject(name, parent).addComponent<tc::AudioSource>();
    src.clip = clip(name, length);
    src.loop = loop;
    return src;
}

// Starts inactive, so a dialog found active later was opened during the test.
tc::SceneObject& dialog(tc::Scene& s, tc::SceneObject* parent, const std::string& name) {
    auto& d = s.createObject(name, parent);
    d.setActive(false);
    return d;
}

// A button whose click calls a method of the gameplay controller.
void button(tc::Scene& s, tc::SceneObject* parent, const std::string& name, tc::SceneObject& target,
            const std::string& method) {
    auto& b = s.createObject(name, parent).addComponent<tc::UIButton>();
    // Component and method are given as text, so the compiler does not notice a renamed or
    // misspelled controller method. Keep these strings in step with the names the controller
    // registers.
    tc::Binding bind;
    bind.target = &target;
    bind.component = "Gameplay_Script_Handler";
    bind.method = method;
    b.onClick.push_back(bind);
}

}  // namespace

// Each call makes new objects and shares none with an earlier scene, so a restart begins from the
// state described by the options.
std::unique_ptr<tc::Scene> buildGameplayScene(const GameplayFixtureOptions& o) {
    auto scene = std::make_unique<tc::Scene>("Level1", 2);
    tc::Scene& s = *scene;

    // Created first because every button below takes it as the target of its click.
    auto& gameplay = s.createObject("GamePlay");
    auto& canvas = s.createObject("Canvas");
    auto& timerText = s.createObject("TimerText", &canvas).addComponent<tc::UIText>();

    auto& objective = dialog(s, &canvas, "ObjectiveDialog");
    s.createObject("Title", &objective).addComponent<tc::UIText>().text = "Objective";
    auto& panel = s.createObject("Panel", &objective);
    s.createObject("Text", &panel).addComponent<tc::UIText>().text = kSceneObjectiveText;
    button(s, &objective, "OK", gameplay, "Ok_dailoug_pressed");

    auto& pause = dialog(s, &canvas, "PauseDialog");
    button(s, &pause, "Resume", gameplay, "resume_game_play");
    button(s, &pause, "Settings", gameplay, "resume_on_settings");
    button(s, &pause, "Restart", gameplay, "restart_game_play");
    button(s, &pause, "Home", gameplay, "home");
    auto& fail = dialog(s, &canvas, "LevelFail");
    button(s, &fail, "Restart", gameplay, "restart_game_play");
    button(s, &fail, "Home", gameplay, "home");
    auto& complete = dialog(s, &canvas, "LevelComplete");
    button(s, &complete, "Next", gameplay, "next_button_pressed");
    button(s, &complete, "Restart", gameplay, "restart_game_play");
    button(s, &complete, "Home", gameplay, "home");
    auto& rate = dialog(s, &canvas, "RateUs");
    button(s, &rate, "Rate", gameplay, "RateUsClicked");
    button(s, &rate, "NotNow", gameplay, "NotNowClicked");

    tc::SceneObject* gp[4];
    // Names count from 1 and the array from 0, so gp[0] is gp_1. The other three groups get no
    // buttons.
    for (int i = 0; i < 4; ++i) gp[i] = &s.createObject("gp_" + std::to_string(i + 1), &canvas);
    button(s, gp[0], "Pause", gameplay, "pause_game_play");
    button(s, gp[0], "Camera", gameplay, "change_camera_prespective");
    button(s, gp[0], "Reset", gameplay, "ResetJeep");
    button(s, gp[0], "Horn", gameplay, "HornSoundClicked");

    auto& cameras = s.createObject("Cameras");
    tc::SceneObject* views[3];
    const char* viewNames[] = {"MainView", "SecondView", "ThirdView"};
    for (int i = 0; i < 3; ++i) {
        views[i] = &s.createObject(viewNames[i], &cameras);
        views[i]->addComponent<tc::Camera>();
        views[i]->addComponent<tc::AudioListener>();
        // One view is active at the start, so a test can tell a camera change by which of the
        // three is active.
        views[i]->setActive(i == 0);
    }

    // The three views above get no tag, so turning this option off gives a scene built without a
    // MainCamera object.
    if (o.chaseCamera) {
        auto& chase = s.createObject("ChaseCamera");
        chase.setTag("MainCamera");
        chase.transform().setLocalPosition({1, 2, 3});
        chase.addComponent<tc::Camera>();
    }
    auto& camPos = s.createObject("CamPos");
    auto& truck = s.createObject("Truck");
    // truckFrozen() reads this body without a null check, so the truck must keep it.
    truck.addComponent<tc::Rigidbody>();
    auto& horn = addSource(s, nullptr, "Horn", 1.5f);
    horn.volume = 0.3f;

    auto& sounds = s.createObject("Sounds");
    // The menu music, helicopter and slider fields are left unset here; buildMenuScene() fills
    // those instead.
    auto& manager = sounds.addComponent<game::soundManagerGamePlay>();
    manager.buttonClicked = &addSource(s, &sounds, "Click", 0.2f);
    manager.levelComplete = &addSource(s, &sounds, "Complete", 3);
    manager.levelFail = &addSource(s, &sounds, "Fail", 3);
    manager.ringCheckpoint = &addSource(s, &sounds, "Ring", 1);
    manager.gp = &addSource(s, &sounds, "Music", o.musicLength, true);
    manager.objDialogue = &addSource(s, &sounds, "Dialog", 1);

    auto& sun = s.createObject("Sun");
    sun.addComponent<tc::Light>();
    auto& dayLight = s.createObject("DayLight").addComponent<game::LevelTimer_System>();
    dayLight.directionalLight = &sun;
    dayLight.directionalLight_Rotation_TimingLevel = 10;
    dayLight.dividingFactor = 2;
    dayLight.factor_ForIntensity = 0.001f;

    auto& props = s.createObject("Props");
    std::vector<tc::Ref<tc::SceneObject>> propSets;
    // Zero props gives an empty list. The sets start inactive, so an active one was chosen while
    // the scene ran.
    for (int i = 0; i < o.props; ++i) {
        auto& set = s.createObject("Set" + std::to_string(i), &props);
        set.setActive(false);
        propSets.push_back(&set);
    }
    auto& missions = s.createObject("Missions");
    std::vector<tc::Ref<tc::SceneObject>> groups;
    // The number in the name is the index in totalLevels, entry 0 included: with the default of 12
    // missions the groups are Mission0 to Mission11.
    for (int i = 0; i < o.missions; ++i) {
        auto& m = s.createObject("Mission" + std::to_string(i), &missions);
        m.setActive(false);
        groups.push_back(&m);
    }

    // The timer first, as the scene lists it beside the controller.
    auto& timer = gameplay.addComponent<game::TimeScript>();
    timer.TimerText = &timerText;
    timer.TimerVal = o.timerVal;
    timer.mm_ss = o.mm_ss;
    timer.Stop = o.timerStop;

    // Wired last, once every object it refers to exists. The scene has not started yet, so the
    // controller finds its fields filled when it does.
    auto& c = gameplay.addComponent<game::Gameplay_Script_Handler>();
    c.skyboxrotation = o.skyboxrotation;
    c.objective_dailoug = &objective;
    c.gp_1 = gp[0];
    c.gp_2 = gp[1];
    c.gp_3 = gp[2];
    c.gp_4 = gp[3];
    c.main_camera = views[0];
    c.second_camera = views[1];
    c.third_camera = views[2];
    c.pause_dailoug = &pause;
    c.level_fail = &fail;
    c.level_complete = &complete;
    c.totalLevels = groups;
    // Has to match the number of views created above.
    c.totalCamerasUsed_MainCameras = 3;
    c.lts = &dayLight;
    c.HornSound = &horn;
    c.Truck = &truck;
    c.camPos = &camPos;
    c.LevelProps = propSets;
    c.soundManagerGamePlayHandler = &manager;
    c.RateUsDialogue = &rate;

    // Runs after all the wiring, so a test can change or replace anything built above. It runs
    // again on each reload, so whatever it captures must live as long as the harness.
    if (o.extra) o.extra(s);
    return scene;
}

// Has sound sources and volume sliders but no controller, buttons or dialogs: enough to check that
// the game arrives in the menu and what the sound manager does there.
std::unique_ptr<tc::Scene> buildMenuScene() {
    auto scene = std::make_unique<tc::Scene>("Main_Menu", 1);
    tc::Scene& s = *scene;
    auto& sounds = s.createObject("Sounds");
    auto& manager = sounds.addComponent<game::soundManagerGamePlay>();
    manager.MainMenuMusic = &addSource(s, &sounds, "MenuMusic", 60, true);
    manager.SelectionScreenMusic = &addSource(s, &sounds, "SelectionMusic", 60, true);
    manager.HeliSound = &addSource(s, &sounds, "Heli", 10, true);
    manager.buttonClicked = &addSource(s, &sounds, "Click", 0.2f);
    auto& bars = s.createObject("Bars");
    manager.musicBar = &s.createObject("Music", &bars).addComponent<tc::UISlider>();
    manager.soundBar = &s.createObject("Sound", &bars).addComponent<tc::UISlider>();
    return scene;
}

GameplayHarness::GameplayHarness(GameplayFixtureOptions o, uint64_t seed)
    : options(std::move(o)), engine(tc::EngineOptions{true, seed}) {
    // These are shared by the whole process. Without clearing them, calls recorded in an earlier
    // test would be counted by count() and stored values would carry over into this one.
    tc::Log::clear();
    tc::Platform::reset();
    tc::Prefs::useMemory();
    tc::AdsService::reset();
    game::GameConstants::resetForNewProcess();
    game::OutsideServices::rewardedVideoShown.clear();
    game::OutsideServices::rewardedVideoCompleted.clear();
    // Captures the harness itself, so it must stay at the same address while the engine can load
    // scenes. The options are read at each load, so a test may change them before a restart. Any
    // other scene name yields no scene.
    engine.scenes().setLoader([this](const std::string& name, int) -> std::unique_ptr<tc::Scene> {
        if (name == "Level1") return buildGameplayScene(options);
        if (name == "Main_Menu") return buildMenuScene();
        return nullptr;
    });
    tc::AdsService::attach(engine);
}

// The time scale is global, so a test that ends while the game is paused would otherwise leave the
// next one standing still.
GameplayHarness::~GameplayHarness() { tc::Time::setTimeScale(1); }

void GameplayHarness::start() {
    if (!engine.scenes().loadNow("Level1")) throw std::runtime_error("the gameplay scene did not load");
}

// The name is checked before each frame, so no frame runs if the scene is already there, and once
// more at the end, so arriving in the last frame counts. The default of 600 frames is 10 seconds
// of game time.
bool GameplayHarness::runUntilScene(const std::string& name, int maxFrames) {
    for (int i = 0; i < maxFrames && sceneName() != name; ++i) engine.frame(1.0 / 60.0);
    return sceneName() == name;
}

// The reference belongs to the active scene, so fetch it again after a reload or a change of
// scene.
tc::Scene& GameplayHarness::scene() const {
    tc::Scene* s = engine.scenes().active();
    if (!s) throw std::runtime_error("no scene is loaded");
    return *s;
}

// Throws with the path and scene name, so a misspelled path ends the test with a readable message
// and callers need no null check.
tc::SceneObject& GameplayHarness::obj(const std::string& path) const {
    tc::SceneObject* o = scene().findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path + " in " + scene().name());
    return *o;
}

// In the menu scene there is no /GamePlay, so obj() throws there before the component is looked
// up.
game::Gameplay_Script_Handler& GameplayHarness::controller() const {
    return *obj("/GamePlay").getComponent<game::Gameplay_Script_Handler>();
}

game::TimeScript& GameplayHarness::timer() const { return *obj("/GamePlay").getComponent<game::TimeScript>(); }

// Works in both scenes, since each has its sound manager at /Sounds.
game::soundManagerGamePlay& GameplayHarness::sounds() const {
    return *obj("/Sounds").getComponent<game::soundManagerGamePlay>();
}

tc::AudioSource& GameplayHarness::source(const std::string& path) const {
    auto* s = obj(path).getComponent<tc::AudioSource>();
    if (!s) throw std::runtime_error(path + " has no audio source");
    return *s;
}

tc::UIText& GameplayHarness::text(const std::string& path) const {
    auto* t = obj(path).getComponent<tc::UIText>();
    if (!t) throw std::runtime_error(path + " has no text");
    return *t;
}

bool GameplayHarness::truckFrozen() const { return obj("/Truck").getComponent<tc::Rigidbody>()->isKinematic(); }

// Runs no frame, so anything the click leaves for later needs frames() or seconds() before it can
// be checked.
void GameplayHarness::tap(const std::string& path) const {
    auto* b = obj(path).getComponent<tc::UIButton>();
    if (!b) throw std::runtime_error(path + " is not a button");
    b->tap();
}

// Goes through the registry by name, so it also shows that the method is registered.
void GameplayHarness::call(const std::string& method) const {
    if (!tc::Registry::invoke(controller(), method, nullptr))
        throw std::runtime_error("Gameplay_Script_Handler has no method " + method);
}

void GameplayHarness::backKey() {
    // The key is down for exactly one frame and released afterwards, so two calls are two separate
    // presses.
    tc::Input::pressKey("escape");
    engine.frame(1.0 / 60.0);
    tc::Input::releaseKey("escape");
}

// Counts from the reset in the constructor, so calls made while the scene was loading are
// included.
int GameplayHarness::count(const std::string& service, const std::string& call) const {
    int n = 0;
    for (auto& c : tc::Platform::callsTo(service))
        if (c.call == call) ++n;
    return n;
}

int GameplayHarness::interstitials(int placement) const {
    int n = 0;
    // A record without a placement reads as -1, so it is not counted for placement 0.
    for (auto& c : tc::Platform::callsTo("ads"))
        if (c.call == "interstitial" && c.args.value("placement", -1) == placement) ++n;
    return n;
}

int GameplayHarness::designEvents(const std::string& name) const {
    int n = 0;
    for (auto& c : tc::Platform::callsTo("analytics"))
        if (c.call == "designEvent" && c.args.value("name", std::string()) == name) ++n;
    return n;
}

}  // namespace tctest
