// Component's routine helpers: start by name, delayed call by name.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routines/Routine.h"
#include "engine/core/Registry.h"

namespace tc {

namespace {
// Shared by both startRoutine overloads; arg is null for the one without an argument. A registered
// method that is not marked as a routine is refused like an unknown name.
bool startNamed(Component& c, const std::string& name, const json* arg) {
    const TypeInfo* t = Registry::findByInstance(c);
    const MethodInfo* m = t ? t->method(name) : nullptr;
    if (!m || !m->routine) {
        Log::write(c.describe() + ": unknown routine: " + name);
        return false;
    }
    // Checked before the call, so no coroutine frame is made for an inactive component. Routines
    // called directly meet the same test in get_return_object.
    if (!c.canRunRoutines()) {
        Log::write(c.describe() + ": routine " + name + " not started: the component is inactive");
        return false;
    }
    return Scene::guarded(&c, name.c_str(), [&] { m->invoke(c, arg); });
}
}  // namespace

bool Component::startRoutine(const std::string& methodName) { return startNamed(*this, methodName, nullptr); }

bool Component::startRoutine(const std::string& methodName, float arg) {
    json a = arg;
    return startNamed(*this, methodName, &a);
}

void Component::callLater(const std::string& methodName, float delaySeconds) {
    const TypeInfo* t = Registry::findByInstance(*this);
    // Any registered method will do here, routine or not. Looking it up now logs a mistyped name
    // at the call instead of when the delay is over.
    if (!t || !t->method(methodName)) {
        Log::write(describe() + ": unknown method for a delayed call: " + methodName);
        return;
    }
    if (!canRunRoutines()) {
        Log::write(describe() + ": delayed call " + methodName + " not scheduled: the component is inactive");
        return;
    }
    scene().routines().callLater(*this, methodName, secondsFromFloat(delaySeconds));
}

// object_ is tested first because the later terms dereference it.
bool Component::canRunRoutines() const {
    return object_ && enabled_ && !destroyed_ && object_->activeInScene() && !object_->scene().closing();
}

void Component::stopAllRoutines() { scene().routines().stopOwner(*this); }

// A component without an object has no scene to ask, so it counts zero.
size_t Component::runningRoutines() const { return object_ ? scene().routines().countFor(*this) : 0; }

}  // namespace tc
