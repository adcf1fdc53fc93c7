/*
 * Trigger events and the physics step together decide whether a vehicle waits or drives. Two
 * causes stop it: the player's vehicle, released by a leave event, and a stopped car ahead,
 * released when no event has reported one for more than a step. Both act through halt and drive,
 * which switch the path follower and the animated parts together.
 */
#include "game/world/TrafficStopper.h"

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/paths/PathFollower.h"

namespace game {

namespace {
bool isPlayer(const tc::Collider& c) { return c.object().compareTag("Player"); }

tc::PathFollower& follower(tc::SceneObject& o) {
    auto* f = &o.requireComponent<tc::PathFollower>("path follower on " + o.path());
    return *f;
}

// The null check covers a missing first child, so that case too reaches requireComponent, with a
// message naming the part.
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

// A car heading within 60 degrees of this one's counts as in its lane's direction.
constexpr float kSameWay = 0.5f;
}  // namespace

bool TrafficStopper::stoppedAhead(const tc::Collider& other) const {
    tc::Rigidbody* body = other.attachedRigidbody();
    // Colliders without a body are ignored, and so are the vehicle's own.
    if (!body || &body->object() == &object()) return false;
    auto* theirs = body->object().getComponent<tc::PathFollower>();
    // Only a paused car that is itself a TrafficStopper counts, so other things halted on a path
    // start no queue.
    if (!theirs || !theirs->paused() || !body->object().getComponent<TrafficStopper>()) return false;
    const tc::Transform& me = transform();
    const tc::Transform& them = body->object().transform();
    const tc::Vec3 fwd = me.forward();
    const tc::Vec3 to = them.position() - me.position();
    // Ahead is judged on the ground plane, ignoring height. An oncoming car may be ahead, but its
    // heading gives a dot product near -1 and fails the second test.
    return fwd.x * to.x + fwd.z * to.z > 0 && glm::dot(fwd, them.forward()) > kSameWay;
}

void TrafficStopper::onTriggerEnter(tc::Collider& other) {
    if (isPlayer(other)) halt();
    else if (stoppedAhead(other)) {
        lastSeenAhead_ = step_;
        // Halts once on joining the queue; later stay events only refresh lastSeenAhead_.
        if (!queued_) halt();
        queued_ = true;
    }
}

// Repeating the enter logic catches a car that stops when already inside the volume.
void TrafficStopper::onTriggerStay(tc::Collider& other) { onTriggerEnter(other); }

void TrafficStopper::onTriggerLeave(tc::Collider& other) {
    if (isPlayer(other)) drive();
}

void TrafficStopper::onPhysicsStep() {
    // With a car last seen in step 5, step 6 still waits and step 7 drives on. The margin of one
    // step allows for this count rising before that step's stay event arrives.
    ++step_;
    // Nothing stopped ahead for a whole step: the queue moves on.
    if (queued_ && step_ - lastSeenAhead_ > 1) {
        queued_ = false;
        drive();
    }
}

void TrafficStopper::halt() {
    follower(object()).pause();
    // The object must have at least parts_ children under its first child, each with an animation
    // player.
    for (size_t i = 0; i < parts_; ++i) part(object(), i).stop();
}

void TrafficStopper::drive() {
    follower(object()).resume();
    for (size_t i = 0; i < parts_; ++i) playDefault(part(object(), i));
}

}  // namespace game
