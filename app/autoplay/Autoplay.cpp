/*
 * Plays a list of missions by itself, much as a touch player would: it taps the game's own
 * buttons, holds the on-screen stick and lift buttons, and leaves the steering to one pilot per
 * kind of vehicle. A state machine advanced by step() goes from Start, through Menu or straight to
 * Loading, on to Playing and Ending, then round again until the list is used up. Each mission ends
 * in finish(), which records one result. install() has to run first, because the count of started
 * scenes that it keeps is what lets the menu and loading phases move on.
 */
#include "app/autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "app/autoplay/Pilots.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UIButton.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "game/scenarios/CargoFallTriggerScript.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "game/scenarios/Water_TriggreScript.h"
#include "game/vehicles/ControlPanel.h"
#include "game/vehicles/HelicopterController.h"
#include "game/vehicles/SubmarineController.h"
#include "packages/joystick/Joystick.h"
#include "packages/vehicle/CarController.h"

namespace autoplay {

// Order and repeats are kept, so "3,1-2,3" gives 3, 1, 2, 3. One bad part discards the whole list.
// A trailing comma passes, since getline yields no part after it, while "1,,2" fails on its empty
// part. On success, error is left untouched.
std::vector<int> parseMissionList(const std::string& text, std::string& error) {
    std::vector<int> out;
    auto number = [&](const std::string& s, int& v) {
        // Checked before std::stoi, which would throw on text without digits or on a number too
        // large for an int. Signs and spaces are refused here too.
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stoi(s);
        return v >= 1 && v <= 11;
    };
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        size_t dash = part.find('-');
        int a = 0, b = 0;
        // A single number becomes the range a to a, so one loop serves both forms. "5-3" fails on
        // a <= b, and "1-2-3" fails because its second half, "2-3", is not a number.
        bool ok = dash == std::string::npos ? number(part, a) && (b = a, true)
                                            : number(part.substr(0, dash), a) && number(part.substr(dash + 1), b) && a <= b;
        if (!ok) {
            error = "\"" + part + "\" is not a mission or a range of missions 1 to 11 (e.g. 1-11, 3,7,9)";
            return {};
        }
        for (int m = a; m <= b; ++m) out.push_back(m);
    }
    if (out.empty()) error = "no missions given (e.g. 1-11, 3,7,9)";
    return out;
}

namespace {

// Menu is entered only for the first mission, when that one is to be chosen on the menu. A mission
// reached through the next-mission button goes from Ending to Loading without passing Start.
enum class Phase { Start, Menu, Loading, Playing, Ending, Done };
enum class Kind { None, Car, Ship, Heli };

bool shown(const tc::Ref<tc::SceneObject>& o) { return o && o->activeInScene(); }

// A null arg accepts whatever argument the binding has. A given one must equal the binding's own,
// which tells apart buttons that share a handler, such as the level buttons of the menu.
bool bindsTo(const std::vector<tc::Binding>& list, const std::string& component, const std::string& method,
             const tc::json* arg) {
    for (auto& b : list)
        if (b.component == component && b.method == method && (!arg || (b.arg && *b.arg == *arg))) return true;
    return false;
}

// An active, pressable button whose press or click runs component.method; only under
// `under` when given.
tc::UIButton* boundButton(tc::Scene& scene, const std::string& component, const std::string& method,
                          const tc::json* arg = nullptr, tc::SceneObject* under = nullptr) {
    for (tc::SceneObject* o : scene.allObjects()) {
        if (!o->activeInScene() || (under && o != under && !o->isDescendantOf(under))) continue;
        for (tc::UIButton* b : o->getComponents<tc::UIButton>()) {
            if (!b->enabled() || !b->interactable) continue;
            if (bindsTo(b->onClick, component, method, arg) || bindsTo(b->onPress, component, method, arg)) return b;
        }
    }
    return nullptr;
}

// World-aligned bounds of box colliders.
struct Box {
    tc::Vec3 lo, hi;
    // Boxes are apart as soon as one axis separates them by more than the margin. With margin 1, a
    // box ending at 2.0 overlaps one starting at 2.5 but not one starting at 3.5.
    bool overlaps(const Box& o, float margin) const {
        for (int i = 0; i < 3; ++i)
            if (lo[i] - margin > o.hi[i] || o.lo[i] - margin > hi[i]) return false;
        return true;
    }
};

// The boxes on an object (and, for a vehicle, on its children tagged "Player").
void addBoxes(tc::SceneObject& o, std::vector<Box>& out, bool playerParts) {
    if (!o.activeInScene()) return;
    if (!playerParts || o.compareTag("Player"))
        for (auto* c : o.getComponents<tc::BoxCollider>()) {
            // Starts inside out, so that the first corner sets both ends.
            Box b{tc::Vec3(1e30f), tc::Vec3(-1e30f)};
            for (int k = 0; k < 8; ++k) {
                // The low three bits of k choose the side on x, y and z: k = 5 is binary 101, so
                // +x, -y, +z. All eight corners are needed, because on a rotated object any of
                // them may be the outermost one in the world.
                tc::Vec3 corner = c->center + c->size * 0.5f * tc::Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
                tc::Vec3 w = o.transform().transformPoint(corner);
                b.lo = glm::min(b.lo, w);
                b.hi = glm::max(b.hi, w);
            }
            out.push_back(b);
        }
    // Goes through untagged children as well, so a tagged part below an untagged one is found. An
    // inactive object ends its branch.
    if (playerParts)
        for (tc::SceneObject* ch : o.children()) addBoxes(*ch, out, true);
}

void tap(tc::UIButton& b) {
    tc::Scene::guarded(&b, "tap", [&] { b.tap(); });
}

}  // namespace

struct Autoplay::State {
    tc::Engine& engine;
    AutoplayOptions o;
    Phase phase = Phase::Start;
    size_t next = 0;  // index into o.missions
    // Scenes started since install(), and below it the count a phase waits for before it trusts
    // the active scene.
    int sceneGen = 0;
    int expectGen = 0;
    double phaseSince = 0;
    std::vector<MissionResult> results;
    // The driver's own clock: game seconds summed from the frame lengths, restarted at
    // each mission's start. Intervals measured on the engine's clock, which runs on for
    // the whole process, come out a frame longer or shorter late in a long run (its
    // rounding grows with its value), so a campaign played twice would not repeat.
    double clock = 0;

    // The mission being played.
    int mission = 0;
    double missionStart = 0;
    tc::Scene* scene = nullptr;
    // Here and in the other times that begin at -1, a negative value means "not happened". The
    // clock starts at 0 and so cannot produce one.
    double dialogSince = -1;
    int leg = 0;
    // A zone may still be hidden when its leg begins. Only one that was seen and then disappears
    // closes the leg.
    bool legZoneSeen = false;
    // The leg that route was loaded for; -1 makes drive() load it again.
    int routeLeg = -1;
    Kind kind = Kind::None;
    tc::SceneObject* vehicle = nullptr;
    double noControlsSince = -1;
    double crashTime = -1;
    // Where the game completed the mission, when it asked for a rating before showing
    // the result: the answer is the player's time, not the mission's.
    double endTime = -1;
    float endRemaining = 0;
    double nextTrace = 0;
    RouteTracker route;
    CarPilot car;
    ShipPilot ship;
    HeliPilot heli;
    // The helicopter's controls as the pilot holds them.
    tc::Ref<game::ControlPanel> panel;
    tc::Ref<tc::UIButton> liftUpButton, liftDownButton;
    // The state last asked for, kept so that setLift() sends a press or a release only when it
    // changes.
    bool liftUpHeld = false, liftDownHeld = false;
    tc::Ref<tc::Joystick> stick;
    tc::Ref<tc::CarController> carController;

    State(tc::Engine& e, AutoplayOptions opts) : engine(e), o(std::move(opts)) {}

    void step();
    void startMission();
    void menu(double now);
    void loading(double now);
    void play(double now);
    void ending(double now);
    void finish(bool completed, const std::string& result);
    std::string failReason(game::Gameplay_Script_Handler& ctl, game::LevelsArchitecture* dir);

    game::LevelsArchitecture* director(game::Gameplay_Script_Handler& ctl) const;
    void drive(game::LevelsArchitecture& dir, double now);
    Kind currentKind(game::LevelsArchitecture& dir, tc::SceneObject*& v) const;
    void takeVehicle(Kind k, tc::SceneObject* v, game::LevelsArchitecture& dir);
    void loadRoute(game::LevelsArchitecture& dir);
    void holdControls();
    void setLift(bool up, bool down);
};

Autoplay::Autoplay(tc::Engine& engine, AutoplayOptions options)
    : s_(std::make_shared<State>(engine, std::move(options))) {
    // With nothing to play the driver is done at once, so startMission() does not index an empty
    // list.
    if (s_->o.missions.empty()) s_->phase = Phase::Done;
}

Autoplay::~Autoplay() = default;

// Call it once, after the scene loader is set: the loader found here is the one that gets wrapped,
// and a second call would add a second set of hooks, so the driver would step twice as often.
void Autoplay::install() {
    // Every mission starts from the run's random numbers, whatever was played before it
    // in this process: a campaign played twice gives the same table twice.
    if (tc::SceneManager::Loader inner = s_->engine.scenes().loader()) {
        const uint64_t seed = s_->engine.seed();
        s_->engine.scenes().setLoader([inner, seed](const std::string& name, int buildIndex) {
            // Seeded before the inner loader runs, so that random draws made while the level is
            // built repeat too.
            if (name == "Level1") tc::Random::seed(seed);
            return inner(name, buildIndex);
        });
    }
    // The hooks may outlive the Autoplay. Holding the state weakly, they do nothing once it is
    // gone.
    std::weak_ptr<State> weak = s_;
    s_->engine.scenes().sceneStarted.push_back([weak](tc::Scene&) {
        if (auto s = weak.lock()) ++s->sceneGen;
    });
    s_->engine.inputSources.push_back([weak] {
        if (auto s = weak.lock()) s->step();
    });
}

void Autoplay::step() { s_->step(); }
bool Autoplay::finished() const { return s_->phase == Phase::Done; }
const std::vector<MissionResult>& Autoplay::results() const { return s_->results; }

// Needs one result per listed mission, all of them completed. An empty list passes, being finished
// with zero results for zero missions.
bool Autoplay::allCompleted() const {
    if (!finished() || s_->results.size() != s_->o.missions.size()) return false;
    for (auto& r : s_->results)
        if (!r.completed) return false;
    return true;
}

std::string Autoplay::table() const {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%-7s | %-22s | %9s | %9s | %6s | %11s\n", "mission", "result", "game time",
                  "countdown", "XP", "unlockLevel");
    out += line;
    out += std::string(7, '-') + "-+-" + std::string(22, '-') + "-+-" + std::string(9, '-') + "-+-" +
           std::string(9, '-') + "-+-" + std::string(6, '-') + "-+-" + std::string(11, '-') + "\n";
    for (auto& r : s_->results) {
        // The widths repeat those of the heading and have to change with them. The game time is 7
        // characters plus " s", which fills its 9.
        std::snprintf(line, sizeof line, "%7d | %-22s | %7.2f s | %9.0f | %6d | %11d\n", r.mission, r.result.c_str(),
                      r.gameTime, r.remaining, r.xp, r.unlockLevel);
        out += line;
    }
    int done = 0;
    for (auto& r : s_->results) done += r.completed ? 1 : 0;
    std::snprintf(line, sizeof line, "%d of %zu missions completed\n", done, s_->o.missions.size());
    out += line;
    return out;
}

// ---- the course of missions -----------------------------------------------------------

void Autoplay::State::step() {
    clock += double(tc::Time::deltaTime());
    // Taken before the phase runs. loading() sets the clock back to 0, but its own `now` still
    // belongs to the old count, which is the one phaseSince was measured on.
    const double now = clock;
    switch (phase) {
        case Phase::Start: startMission(); break;
        case Phase::Menu: menu(now); break;
        case Phase::Loading: loading(now); break;
        case Phase::Playing: play(now); break;
        case Phase::Ending: ending(now); break;
        case Phase::Done: break;
    }
}

void Autoplay::State::startMission() {
    mission = o.missions[next];
    phaseSince = clock;
    // One more scene start is required: with three scenes started so far, the phase waits for the
    // fourth.
    expectGen = sceneGen + 1;
    if (o.fromMenu && next == 0) {
        engine.scenes().loadAtOnce("Main_Menu");
        phase = Phase::Menu;
        return;
    }
    // As the menu's level button does.
    tc::Prefs::setInt("Selected_level", mission);
    engine.scenes().loadAtOnce("Level1");
    phase = Phase::Loading;
}

// Taps the mission's level button if it is on the screen, else the play button, and looks again on
// later steps. A tap restarts phaseSince, so the 20 s limit runs from the latest tap, and the half
// second lets the new page settle before buttons are searched again.
void Autoplay::State::menu(double now) {
    tc::Scene* s = engine.scene();
    if (now - phaseSince > 20) return finish(false, "failed: menu");
    if (!s || engine.scenes().activeName() != "Main_Menu" || sceneGen < expectGen || now - phaseSince < 0.5) return;
    const tc::json level = mission;
    if (tc::UIButton* b = boundButton(*s, "Menus_Script_Handler", "PlayLevel", &level)) {
        tap(*b);
        expectGen = sceneGen + 1;
        phaseSince = now;
        phase = Phase::Loading;
    } else if (tc::UIButton* play = boundButton(*s, "Menus_Script_Handler", "playButton")) {
        tap(*play);
        phaseSince = now;  // the level selection opens
    }
}

void Autoplay::State::loading(double now) {
    if (now - phaseSince > 30) return finish(false, "failed: not loaded");
    // The name alone is not enough: after an earlier mission the active scene is already called
    // Level1, so a new start must have been counted as well.
    if (engine.scenes().activeName() != "Level1" || sceneGen < expectGen) return;
    scene = engine.scene();
    // Every mission is timed from zero (nothing measured before this moment is used
    // after it), so its frames meet the same numbers in every round.
    clock = 0;
    missionStart = 0;
    dialogSince = -1;
    leg = 0;
    legZoneSeen = false;
    routeLeg = -1;
    kind = Kind::None;
    vehicle = nullptr;
    noControlsSince = -1;
    crashTime = -1;
    endTime = -1;
    nextTrace = 0;
    panel = nullptr;
    stick = nullptr;
    carController = nullptr;
    liftUpButton = liftDownButton = nullptr;
    liftUpHeld = liftDownHeld = false;
    phase = Phase::Playing;
    // When a button of the game chose the mission, the preference tells which one it picked. The
    // check comes last because finish() reads the fields reset above.
    int loaded = tc::Prefs::getInt("Selected_level", 1);
    if (loaded != mission) finish(false, "failed: mission " + std::to_string(loaded) + " loaded");
}

void Autoplay::State::ending(double now) {
    // A moment on the result dialog, so that a watcher sees it.
    if (now - phaseSince < 1.0) return;
    // Not empty here: Ending is entered only through finish(), which has just added a result.
    const MissionResult& last = results.back();
    ++next;
    if (next >= o.missions.size()) {
        phase = Phase::Done;
        return;
    }
    // After a failure, or when no such button is found, Start loads the mission directly. What the
    // button really chose is checked in loading().
    if (o.viaNextButton && last.completed && engine.scene()) {
        if (tc::UIButton* b = boundButton(*engine.scene(), "Gameplay_Script_Handler", "next_button_pressed")) {
            mission = o.missions[next];
            tap(*b);
            expectGen = sceneGen + 1;
            phaseSince = now;
            phase = Phase::Loading;
            return;
        }
    }
    phase = Phase::Start;
}

// Closes the current mission, whatever phase it is in. The controls are let go first, and phase
// changes only at the end, because the game time below depends on the old value.
void Autoplay::State::finish(bool completed, const std::string& result) {
    holdControls();
    MissionResult r;
    r.mission = mission;
    r.completed = completed;
    r.result = result;
    r.gameTime = phase == Phase::Playing ? clock - missionStart : 0;
    if (auto* ctl = game::Gameplay_Script_Handler::instance.get())
        if (auto* t = ctl->object().getComponent<game::TimeScript>()) r.remaining = t->TimerVal;
    // The moment of the rating prompt replaces the values just read. If the prompt appeared at
    // 95.0 s and the result dialog at 96.2 s, the mission is listed with 95.0 s and the countdown
    // as it stood then.
    if (endTime >= 0) {
        r.gameTime = endTime - missionStart;
        r.remaining = endRemaining;
    }
    r.xp = tc::Prefs::getInt("XP", 0);
    r.unlockLevel = tc::Prefs::getInt("unlockLevel", 1);
    r.crashTime = crashTime >= 0 ? crashTime - missionStart : -1;
    results.push_back(r);
    tc::Log::write("autoplay: mission " + std::to_string(mission) + " " + result);
    phase = Phase::Ending;
    phaseSince = clock;
}

// ---- one mission --------------------------------------------------------------------

game::LevelsArchitecture* Autoplay::State::director(game::Gameplay_Script_Handler& ctl) const {
    if (mission < 0 || size_t(mission) >= ctl.totalLevels.size() || !ctl.totalLevels[size_t(mission)]) return nullptr;
    return ctl.totalLevels[size_t(mission)]->getComponent<game::LevelsArchitecture>();
}

// The order of the checks decides the result when several hold in one frame: completion comes
// before failure, and failure before the time limit. Dialogs are answered next, and only a frame
// without one reaches the driving.
void Autoplay::State::play(double now) {
    // Comes before anything that follows scene or vehicle, which are plain pointers into the scene
    // the mission began in.
    if (engine.scene() != scene) return finish(false, "failed: scene left");
    game::Gameplay_Script_Handler* ctl = game::Gameplay_Script_Handler::instance.get();
    if (!ctl) return finish(false, "failed: no controller");
    game::LevelsArchitecture* dir = director(*ctl);

    // Noted on the first frame it is seen and then kept, as failReason() and the recorded crash
    // time both rely on it.
    if (dir && dir->HeliModal && crashTime < 0)
        if (auto* h = dir->HeliModal->getComponent<game::HelicopterController>(); h && h->isBlast) crashTime = now;

    if (shown(ctl->level_complete)) return finish(true, "completed");
    // The rating prompt is shown only by a completion (on every second one the store
    // counts): the mission's course ends here, as on the completions without it.
    if (shown(ctl->RateUsDialogue) && endTime < 0) {
        endTime = now;
        if (auto* t = ctl->object().getComponent<game::TimeScript>()) endRemaining = t->TimerVal;
    }
    if (shown(ctl->level_fail)) return finish(false, failReason(*ctl, dir));
    if (now - missionStart > o.timeLimit) return finish(false, "timed out");

    // Dialogs: read for a moment, then answer. The vehicle waits meanwhile.
    const bool rating = shown(ctl->RateUsDialogue);
    if (rating || shown(ctl->objective_dailoug)) {
        holdControls();
        if (dialogSince < 0) dialogSince = now;
        // After a tap the wait starts over, so a dialog that stays open is tapped again 0.6 s
        // later. The mission fails only if the matching button cannot be found for more than 10 s.
        if (now - dialogSince >= 0.6) {
            const char* method = rating ? "NotNowClicked" : "Ok_dailoug_pressed";
            if (tc::UIButton* b = boundButton(*scene, "Gameplay_Script_Handler", method)) {
                tap(*b);
                dialogSince = -1;
            } else if (now - dialogSince > 10) {
                return finish(false, std::string("failed: no ") + (rating ? "rating" : "OK") + " button");
            }
        }
        return;
    }
    dialogSince = -1;
    // An idle run returns only here, so that results, the time limit and dialogs are still
    // handled.
    if (o.idle || !dir) return;
    drive(*dir, now);
}

// A helicopter whose model and controls are both showing takes precedence over the selected
// vehicle. Otherwise vehicleNo is the slot, with negative values read as 0; slot 5 is the ship and
// the other slots are cars. v is set only together with a kind other than None.
Kind Autoplay::State::currentKind(game::LevelsArchitecture& dir, tc::SceneObject*& v) const {
    v = nullptr;
    if (shown(dir.Helicontrol) && shown(dir.HeliModal)) {
        v = dir.HeliModal.get();
        return Kind::Heli;
    }
    const size_t slot = size_t(std::max(0, game::GameConstants::vehicleNo));
    if (slot >= dir.vehicle.size() || !shown(dir.vehicle[slot])) return Kind::None;
    v = dir.vehicle[slot].get();
    return slot == 5 ? Kind::Ship : Kind::Car;
}

void Autoplay::State::takeVehicle(Kind k, tc::SceneObject* v, game::LevelsArchitecture& dir) {
    // The old controls are released while they can still be reached. Once the references below are
    // cleared, a lift button left pressed could no longer be let go.
    holdControls();
    setLift(false, false);
    kind = k;
    vehicle = v;
    panel = nullptr;
    stick = nullptr;
    carController = nullptr;
    liftUpButton = liftDownButton = nullptr;
    car.reset();
    ship.reset();
    heli.reset();
    // Makes drive() load the route afresh, so that it begins at the new vehicle's position even
    // though the leg is the same.
    routeLeg = -1;
    noControlsSince = -1;
    if (!v) return;
    if (k == Kind::Car) {
        if (auto* cc = v->getComponent<tc::CarController>()) carController = cc;
    } else if (k == Kind::Ship) {
        // The ship's controller moves it; it may sit on the ship or on its panel.
        for (tc::SceneObject* o : scene->allObjects())
            for (auto* sub : o->getComponents<game::SubmarineController>())
                if (sub->Movable.get() == v && sub->Joystick) stick = sub->Joystick;
    } else if (k == Kind::Heli) {
        if (auto* h = v->getComponent<game::HelicopterController>(); h && h->ControlPanel) {
            panel = h->ControlPanel;
            stick = panel->joystickValue;
            tc::SceneObject* under = dir.Helicontrol.get();
            if (auto* b = boundButton(*scene, "ControlPanel", "SpeedUpPressed", nullptr, under)) liftUpButton = b;
            if (auto* b = boundButton(*scene, "ControlPanel", "SpeedDownPressed", nullptr, under)) liftDownButton = b;
        }
    }
}

void Autoplay::State::loadRoute(game::LevelsArchitecture& dir) {
    routeLeg = leg;
    std::vector<tc::Vec3> points;
    // A route in the options for this mission and leg replaces the one in the scene, where the
    // points are the children of Route/Leg0, Route/Leg1 and so on, in child order.
    if (auto it = o.routes.find({mission, leg}); it != o.routes.end()) {
        points = it->second;
    } else if (tc::SceneObject* l = dir.object().find("Route/Leg" + std::to_string(leg))) {
        for (tc::SceneObject* p : l->children()) points.push_back(p->transform().position());
    }
    // Without a route: straight to the zone.
    if (points.empty() && size_t(leg) < dir.ParkingObjects.size() && dir.ParkingObjects[size_t(leg)])
        points.push_back(dir.ParkingObjects[size_t(leg)]->transform().position());
    // The route starts where the vehicle is.
    if (vehicle) points.insert(points.begin(), vehicle->transform().position());
    route.setRoute(std::move(points));
    car.reset();
    heli.reset();
}

// One frame of driving: settle the leg, the vehicle and the route in that order, then let the
// pilot act. When zone 0 disappears, leg becomes 1, routeLeg is still 0, and the new route is
// loaded in the same frame. After the last zone, leg equals the number of zones and stays there.
void Autoplay::State::drive(game::LevelsArchitecture& dir, double now) {
    // Which leg: zone k closes when its parking is done.
    if (size_t(leg) < dir.ParkingObjects.size()) {
        const auto& z = dir.ParkingObjects[size_t(leg)];
        if (shown(z)) {
            legZoneSeen = true;
        } else if (legZoneSeen) {
            ++leg;
            legZoneSeen = false;
        }
    }
    tc::SceneObject* v = nullptr;
    Kind k = currentKind(dir, v);
    if (k != kind || v != vehicle) takeVehicle(k, v, dir);
    if (kind == Kind::None) return;
    if (routeLeg != leg) loadRoute(dir);

    // A touch player needs the vehicle's own controls on the screen.
    const tc::Ref<tc::SceneObject>& controls =
        kind == Kind::Car ? dir.Tailcontrol : (kind == Kind::Ship ? dir.submarineControls : dir.Helicontrol);
    // Visible controls are not enough: the component the pilot works on must have been found too,
    // the car's controller or the stick of a ship or helicopter.
    const bool usable = shown(controls) && (kind == Kind::Car ? bool(carController) : bool(stick));
    if (!usable) {
        holdControls();
        if (noControlsSince < 0) noControlsSince = now;
        // The count restarts whenever the controls are usable again, so short gaps, as in a change
        // of vehicle, do not add up to the 10 s.
        if (now - noControlsSince > 10) finish(false, "failed: no controls");
        return;
    }
    noControlsSince = -1;

    if (o.trace && now >= nextTrace) {
        nextTrace = now + 1;
        const tc::Vec3 p = vehicle->transform().position();
        const tc::Vec3 t = route.ahead(10);
        char line[200];
        std::snprintf(line, sizeof line, "autoplay: t=%.1f leg %d %s at (%.1f, %.1f, %.1f) %.1f km/h, %.0f m left, toward (%.0f, %.0f, %.0f)",
                      now - missionStart, leg, kind == Kind::Car ? "car" : (kind == Kind::Ship ? "ship" : "helicopter"), p.x, p.y, p.z,
                      carController ? carController->speedKmh() : 0.0f, route.remaining(), t.x, t.y, t.z);
        tc::Log::write(line);
    }
    switch (kind) {
        case Kind::Car:
            car.drive(*carController, route, now);
            if (car.stuck()) finish(false, "failed: stuck");
            break;
        case Kind::Ship: ship.sail(*stick, *vehicle, route); break;
        case Kind::Heli: {
            auto* h = vehicle->getComponent<game::HelicopterController>();
            if (!h) return;
            HeliInput in = heli.fly(*h, route, now);
            // The pilot's answer is applied anew on each frame; the stick counts as held only
            // while it is deflected on at least one axis.
            setLift(in.liftUp, in.liftDown);
            stick->setHeld(in.h != 0 || in.v != 0);
            stick->setDeflection(in.h, in.v);
            break;
        }
        case Kind::None: break;
    }
}

// Turns the wanted state into single events: wanting up over four frames as no, yes, yes, no sends
// one press on the second and one release on the fourth.
void Autoplay::State::setLift(bool up, bool down) {
    auto hold = [&](bool want, bool& held, tc::Ref<tc::UIButton>& button, void (game::ControlPanel::*pressed)(),
                    void (game::ControlPanel::*released)()) {
        if (want == held) return;
        held = want;
        if (tc::UIButton* b = button.get()) {
            tc::Scene::guarded(b, want ? "press" : "release", [&] { want ? b->press() : b->release(); });
        } else if (game::ControlPanel* p = panel.get()) {
            // No on-screen button in the scene: the panel's handler, as its key does.
            (p->*(want ? pressed : released))();
        }
    };
    hold(up, liftUpHeld, liftUpButton, &game::ControlPanel::SpeedUpPressed, &game::ControlPanel::SpeedUpReleaseed);
    hold(down, liftDownHeld, liftDownButton, &game::ControlPanel::SpeedDownPressed,
         &game::ControlPanel::SpeedDownReleased);
}

// Lets go of the controls while a dialog is up, when they are missing, and when a mission ends or
// the vehicle changes. Empty references are skipped, so it can also run before a vehicle was
// taken.
void Autoplay::State::holdControls() {
    if (tc::CarController* cc = carController.get()) car.hold(*cc);
    if (tc::Joystick* j = stick.get()) j->setHeld(false);
    setLift(false, false);
}

// Works out the cause from the state of the level, since the failure dialog is only tested for
// being shown. The first match wins, so a crash is reported as such even if the countdown has run
// out as well.
std::string Autoplay::State::failReason(game::Gameplay_Script_Handler& ctl, game::LevelsArchitecture* dir) {
    if (crashTime >= 0) return "failed: crash";
    if (auto* t = ctl.object().getComponent<game::TimeScript>(); t && t->TimerVal <= 0) return "failed: countdown";
    tc::SceneObject* v = vehicle;
    // No vehicle was taken if the mission failed before any driving, as in an idle run. The level
    // is then asked which one is in use.
    if (!v && dir) currentKind(*dir, v);
    if (v) {
        // Does a box of the vehicle reach into a water volume?
        std::vector<Box> mine;
        addBoxes(*v, mine, true);
        for (tc::SceneObject* o : scene->allObjects()) {
            if (!o->activeInScene() || !o->getComponent<game::Water_TriggreScript>()) continue;
            std::vector<Box> water;
            addBoxes(*o, water, false);
            for (const Box& w : water)
                for (const Box& b : mine)
                    if (w.overlaps(b, 1.0f)) return "failed: water";
        }
    }
    // Found by elimination: an active cargo trigger under this level shows that cargo can fall
    // here, not that it did, so it is tried after the other causes.
    if (dir)
        for (tc::SceneObject* o : scene->allObjects())
            if (o->activeInScene() && o->isDescendantOf(&dir->object()) && o->getComponent<game::CargoFallTriggerScript>())
                return "failed: cargo fell";
    return "failed";
}

}  // namespace autoplay
