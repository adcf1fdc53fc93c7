#pragma once
#include <string>

#include "engine/core/Ref.h"

namespace tc {

class SceneObject;
class Transform;
class Scene;
class Collider;
struct Collision;
class Routine;
struct TypeInfo;

// Callbacks a component may override; bits say which ones a class overrides, so that
// the engine lists a component for per-frame work only when it has some.
enum CallbackBits : unsigned {
    kOnFrame = 1u << 0,
    kOnPhysicsStep = 1u << 1,
    kOnAfterFrame = 1u << 2,
    kOnGui = 1u << 3,
    kAllFrameCallbacks = 0xFu,
    // Any of the trigger and collision callbacks.
    kOnPhysicsEvents = 1u << 4,
    // Its trigger callbacks care about static geometry (a collider without a body):
    // set unless the class says `static constexpr bool hearsStaticGeometry = false;`.
    // A trigger pair against static geometry that no listener on either side hears is
    // never narrowphased.
    kHearsStaticGeometry = 1u << 5,
    kAllCallbacks = 0x3Fu,
};

// A part of a scene object. Behaviours (the game's classes) derive from Behaviour;
// engine components (audio source, camera, collider ...) derive from Component. Both
// get the same lifecycle:
//   onCreate      once, the first time its object is active in the scene
//   onActivate    each time it becomes active and enabled
//   onDeactivate  each time it stops being active and enabled (its routines stop)
//   onStart       once, at the beginning of the frame after its first activation
//   onFrame, onPhysicsStep, onAfterFrame, onGui   per frame / step / GUI pass
//   onTriggerEnter/Stay/Leave, onCollisionBegin/End   physics events
//   onDestroy     when the object or component is destroyed (end of frame)
class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void onCreate() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onAfterFrame() {}
    virtual void onGui() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerLeave(Collider&) {}
    virtual void onCollisionBegin(Collision&) {}
    virtual void onCollisionEnd(Collision&) {}
    virtual void onDestroy() {}

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;  // the object's name

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Active in the scene and enabled.
    bool activeAndEnabled() const { return running_; }
    // Attached to an object of a scene that has started.
    bool inLiveScene() const;

    // Registered type name ("Parking"), or "Component" for an unregistered class.
    const std::string& typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    const AliveToken& aliveToken() const { return alive_; }

    // Timed routines owned by this component (implemented in engine/routines).
    // A routine method runs up to its first wait when called; these start by name.
    bool startRoutine(const std::string& methodName);
    bool startRoutine(const std::string& methodName, float arg);
    void callLater(const std::string& methodName, float delaySeconds);
    void stopAllRoutines();
    size_t runningRoutines() const;
    // Routines and delayed calls start only on a component that is enabled, on an
    // object active in a scene that is not closing, and not destroyed (onCreate counts:
    // its object is active then).
    bool canRunRoutines() const;
    // On a scene object (components are made first, then attached).
    bool attached() const { return object_ != nullptr; }
    // Destroyed at the end of a frame (onDestroy has run or is running).
    bool destroyed() const { return destroyed_; }

    // The path of the object, the type and a callback name, for log lines.
    std::string describe() const;

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object_ = nullptr;
    mutable const TypeInfo* type_ = nullptr;
    AliveToken alive_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool running_ = false;      // onActivate ran and onDeactivate not yet
    bool destroyed_ = false;
    unsigned callbacks_ = kAllCallbacks;
};

// Base of the game's behaviours. Same lifecycle as every component; the name
// says what it is in the game's code.
class Behaviour : public Component {};

}  // namespace tc
