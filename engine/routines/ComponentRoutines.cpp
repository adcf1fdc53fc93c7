// Component's routine helpers: start by name, delayed call by name.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Registry.h"

namespace tc {

namespace {
bool startNamed(Component& c, const std::string& name, const json* arg) {
    const TypeInfo* t = Registry::findByInstance(c);
    const MethodInfo* m = t ? t->method(name) : nullptr;
    if (!m || !m->routine) {
        Log::write(c.describe() + ": unknown routine: " + name);
        return false;
    }
    // onCreate may start routines: the object is active then, though onActivate has
    // not run yet.
    if (!c.enabled() || !c.object().activeInScene()) {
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
    if (!t || !t->method(methodName)) {
        Log::write(describe() + ": unknown method for a delayed call: " + methodName);
        return;
    }
    scene().routines().callLater(*this, methodName, delaySeconds);
}

void Component::stopAllRoutines() { scene().routines().stopOwner(*this); }

size_t Component::runningRoutines() const { return object_ ? scene().routines().countFor(*this) : 0; }

}  // namespace tc
