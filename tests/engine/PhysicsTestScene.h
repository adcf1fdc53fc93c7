/*
 * Each builder creates an object in the given scene, places it, attaches its collider and returns
 * a reference for further setup. What separates a moving box from a fixed one is the Rigidbody
 * that only dynamicBox adds. EventLog goes on an object under test: its callbacks all pass through
 * add(), which appends to entries in arrival order, and the query methods scan that list
 * afterwards.
 */
#pragma once
// Small builders for physics scenes in tests.
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace tctest {

inline tc::SceneObject& staticBox(tc::Scene& s, const std::string& name, tc::Vec3 pos, tc::Vec3 size,
                                  bool trigger = false, tc::SceneObject* parent = nullptr) {
    auto& o = s.createObject(name, parent);
    o.transform().setPosition(pos);
    auto& c = o.addComponent<tc::BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return o;
}

// The box is 1 high and centred half a unit below top, so top = 0 puts the centre at y = -0.5 and
// the upper face at 0.
inline tc::SceneObject& ground(tc::Scene& s, float top = 0) {
    return staticBox(s, "Ground", {0, top - 0.5f, 0}, {200, 1, 200});
}

inline tc::SceneObject& dynamicBox(tc::Scene& s, const std::string& name, tc::Vec3 pos, tc::Vec3 size = {1, 1, 1},
                                   float mass = 1, tc::SceneObject* parent = nullptr) {
    auto& o = s.createObject(name, parent);
    o.transform().setPosition(pos);
    o.addComponent<tc::Rigidbody>().setMass(mass);
    o.addComponent<tc::BoxCollider>().size = size;
    return o;
}

// Records the physics events its object receives, with the physics step they came in.
class EventLog : public tc::Behaviour {
public:
    struct Entry {
        std::string kind;
        std::string other;  // the other collider's object
        std::string otherTag;
        uint64_t step;
    };
    std::vector<Entry> entries;

    uint64_t step() const {
        auto* w = scene().findSystem<tc::PhysicsWorld>();
        return w ? w->stepCount() : 0;
    }
    // Name and tag are copied into strings, so an entry stays readable after the other object is
    // renamed or destroyed.
    void add(const char* kind, tc::SceneObject& other) { entries.push_back({kind, other.name(), other.tag(), step()}); }
    void onTriggerEnter(tc::Collider& c) override { add("enter", c.object()); }
    void onTriggerStay(tc::Collider& c) override { add("stay", c.object()); }
    void onTriggerLeave(tc::Collider& c) override { add("leave", c.object()); }
    void onCollisionBegin(tc::Collision& c) override { add("begin", *c.object); }
    void onCollisionEnd(tc::Collision& c) override { add("end", *c.object); }

    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : entries) n += e.kind == kind;
        return n;
    }
    int countAt(const std::string& kind, uint64_t step) const {
        int n = 0;
        for (auto& e : entries) n += (e.kind == kind && e.step == step);
        return n;
    }
    // Returns 0 when no such event was recorded, the same value step() gives without a
    // PhysicsWorld; use count() to tell whether the event came at all.
    uint64_t firstStep(const std::string& kind) const {
        for (auto& e : entries)
            if (e.kind == kind) return e.step;
        return 0;
    }
};

}  // namespace tctest
