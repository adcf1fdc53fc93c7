/*
 * Plays a parsed script against the engine, one action after another. Actions that take time
 * advance the engine by whole frames of dt_ seconds; the others act at once between frames, on
 * whatever scene is active at that moment. An action that cannot be carried out throws ScriptError
 * with the script's file and line, which ends the run there.
 */
#include "engine/scripting/ScenarioRunner.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"
#include "engine/scripting/StateDump.h"
#include "engine/ui/UIButton.h"

namespace tc {

ScenarioRunner::ScenarioRunner(Engine& engine, double frameSeconds, StateDump* dump)
    : engine_(engine), dt_(frameSeconds), dump_(dump) {}

// A stepFrame callback takes the place of engine_.frame, so it has to advance the engine itself.
void ScenarioRunner::frames(long n) {
    for (long i = 0; i < n; ++i) {
        if (stepFrame)
            stepFrame(dt_);
        else
            engine_.frame(dt_);
    }
}

void ScenarioRunner::seconds(double s) { frames(long(std::llround(s / dt_))); }

void ScenarioRunner::run(const ScenarioScript& script) {
    for (const ScriptAction& a : script.actions) run(a, script.file);
}

namespace {

bool bindsTo(const std::vector<Binding>& list, const std::string& component, const std::string& method) {
    for (auto& b : list)
        if (b.component == component && b.method == method) return true;
    return false;
}

}  // namespace

void ScenarioRunner::run(const ScriptAction& a, const std::string& file) {
    using K = ScriptAction::Kind;
    // Throws and so never returns, which is why the helpers below can dereference their pointers
    // right after the check.
    auto fail = [&](const std::string& m) -> void { throw ScriptError(file, a.line, m); };
    auto scene = [&]() -> Scene& {
        Scene* s = engine_.scene();
        if (!s) fail("no scene is loaded");
        return *s;
    };
    // Looked up afresh for each action, since a scene change in between destroys the earlier
    // objects.
    auto object = [&]() -> SceneObject& {
        SceneObject* o = scene().findByPath(a.path);
        if (!o) fail("no object " + a.path + " in scene " + scene().name());
        return *o;
    };
    auto component = [&](SceneObject& o) -> Component& {
        Component* c = o.getComponentByType(a.component);
        if (!c) fail("object " + o.path() + " has no " + a.component);
        return *c;
    };
    // Refuses a button that is inactive or disabled, so a script cannot operate a control that is
    // switched off.
    auto button = [&]() -> UIButton& {
        SceneObject& o = object();
        UIButton* b = o.getComponent<UIButton>();
        if (!b) fail("object " + o.path() + " has no UIButton");
        if (!o.activeInScene()) fail("control " + o.path() + " is not active");
        if (!b->enabled()) fail("control " + o.path() + " is disabled");
        return *b;
    };

    switch (a.kind) {
        case K::Load:
            // Loads immediately instead of queueing for a frame step, so the next action already
            // finds the new scene.
            if (!engine_.scenes().loadNow(a.name)) fail("scene " + a.name + " was not loaded (see the log)");
            break;
        case K::Wait: seconds(a.seconds); break;
        case K::Frames: frames(a.frames); break;
        case K::Tap: {
            UIButton& b = button();
            Scene::guarded(&b, "tap", [&] { b.tap(); });
            break;
        }
        case K::Press: {
            UIButton& b = button();
            Scene::guarded(&b, "press", [&] { b.press(); });
            break;
        }
        case K::Release: {
            UIButton& b = button();
            Scene::guarded(&b, "release", [&] { b.release(); });
            break;
        }
        case K::TapBound: {
            // Finds the button by what it calls, not by its path. The first usable match in
            // allObjects order is tapped and ends the action; further buttons with the same
            // binding are left alone. A binding in onPress or onRelease counts as well, but the
            // button still gets a full tap.
            for (SceneObject* o : scene().allObjects()) {
                if (!o->activeInScene()) continue;
                for (UIButton* b : o->getComponents<UIButton>()) {
                    if (!b->enabled()) continue;
                    if (bindsTo(b->onClick, a.component, a.member) || bindsTo(b->onPress, a.component, a.member) ||
                        bindsTo(b->onRelease, a.component, a.member)) {
                        Scene::guarded(b, "tap", [&] { b->tap(); });
                        return;
                    }
                }
            }
            fail("no active control is bound to " + a.component + "." + a.member);
            break;
        }
        case K::Key:
            // The key stays down for exactly one frame, so that frame's code can see it before the
            // release.
            Input::pressKey(a.name);
            frames(1);
            Input::releaseKey(a.name);
            break;
        case K::HoldKey:
            Input::pressKey(a.name);
            // The hold is rounded as in seconds(): a time under half a frame runs no frame between
            // press and release.
            seconds(a.seconds);
            Input::releaseKey(a.name);
            break;
        case K::Joystick: {
            SceneObject& o = object();
            if (!joystick || !joystick(o, a.h, a.v)) fail("object " + o.path() + " has no Joystick");
            break;
        }
        case K::Call: {
            SceneObject& o = object();
            Component& c = component(o);
            const TypeInfo* t = Registry::findByInstance(c);
            const MethodInfo* m = t ? t->method(a.member) : nullptr;
            if (!m) fail("unknown method " + a.component + "." + a.member);
            const json* arg = a.value ? &*a.value : nullptr;
            ArgType got = arg ? argTypeOf(*arg) : ArgType::None;
            // An Int value is accepted where the method takes a Float, but not the reverse. A
            // method without a parameter matches only when the script gives no value.
            bool fits = got == m->arg || (m->arg == ArgType::Float && got == ArgType::Int);
            if (!fits) fail(a.component + "." + a.member + ": the argument does not fit the method");
            Scene::guarded(&c, a.member.c_str(), [&] { m->invoke(c, arg); });
            break;
        }
        case K::Set: {
            SceneObject& o = object();
            Component& c = component(o);
            SceneFieldContext ctx;
            try {
                // A false result means the field is unknown; a value the field cannot take arrives
                // as FieldError and is rethrown with the script line.
                if (!Registry::setField(c, a.member, *a.value, ctx)) fail("unknown field " + a.component + "." + a.member);
            } catch (const FieldError& e) {
                fail(a.component + "." + a.member + ": " + e.what());
            }
            break;
        }
        case K::Place: {
            // A moving body goes on moving from there: place what stands still.
            SceneObject& o = object();
            o.transform().setPosition({a.place[0], a.place[1], a.place[2]});
            // Only the turn about Y comes from the script; any tilt about X or Z is reset to 0.
            o.transform().setEulerAngles({0, a.place[3], 0});
            break;
        }
        case K::SetPref:
            // Any prefType other than int or float is stored as a string.
            if (a.prefType == "int")
                Prefs::setInt(a.name, a.value->get<int>());
            else if (a.prefType == "float")
                Prefs::setFloat(a.name, a.value->get<float>());
            else
                Prefs::setString(a.name, a.value->get<std::string>());
            break;
        case K::Dump:
            // Without a dump object the action does nothing and does not fail, so the same script
            // runs with or without dumps.
            if (dump_ && !dump_->write(engine_, a.name)) fail("cannot write the state dump");
            break;
    }
}

}  // namespace tc
