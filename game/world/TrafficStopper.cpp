#include "game/world/TrafficStopper.h"

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "packages/paths/PathFollower.h"

namespace game {

namespace {
bool isPlayer(const tc::Collider& c) { return c.object().compareTag("Player"); }

tc::PathFollower& follower(tc::SceneObject& o) {
    auto* f = &o.requireComponent<tc::PathFollower>("path follower on " + o.path());
    return *f;
}

tc::AnimationPlayer& part(tc::SceneObject& o, size_t i) {
    tc::SceneObject* holder = o.child(0);
    tc::SceneObject* p = holder ? holder->child(i) : nullptr;
    auto* player = &tc::requireComponent<tc::AnimationPlayer>(p, "animated part " + std::to_string(i) + " under the first child of " + o.path());
    return *player;
}

// The part's default clip: the one it plays on start, else its first.
void playDefault(tc::AnimationPlayer& p) {
    if (!p.playOnStart.empty()) p.play(p.playOnStart);
    else if (!p.clips.empty()) p.play(p.clips.front().name);
}
}  // namespace

void TrafficStopper::onTriggerEnter(tc::Collider& other) {
    if (isPlayer(other)) halt();
}

void TrafficStopper::onTriggerStay(tc::Collider& other) {
    if (isPlayer(other)) halt();
}

void TrafficStopper::onTriggerLeave(tc::Collider& other) {
    if (isPlayer(other)) drive();
}

void TrafficStopper::halt() {
    follower(object()).pause();
    for (size_t i = 0; i < parts_; ++i) part(object(), i).stop();
}

void TrafficStopper::drive() {
    follower(object()).resume();
    for (size_t i = 0; i < parts_; ++i) playDefault(part(object(), i));
}

}  // namespace game
