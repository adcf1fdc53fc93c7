#pragma once
#include <cstddef>

#include "engine/core/Component.h"

namespace game {

// What both traffic behaviours do: while the player's vehicle is in the trigger
// volume the object stands on its path with its animated parts still; when it
// leaves, it drives on. The parts are the first children of the object's first
// child. No count of bodies is kept: any leave resumes, the next stay pauses again.
//
// A car also waits behind a stopped car of its own lane (one in its volume, ahead of
// it and heading its way) and drives on once that one has gone or moves again, so
// the cars behind a car the player holds up queue instead of driving into it. Cars
// that pass, cross or come the other way are not waited for.
class TrafficStopper : public tc::Behaviour {
public:
    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerStay(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
    void onPhysicsStep() override;

    // True while the car waits behind a stopped one.
    bool queued() const { return queued_; }

protected:
    explicit TrafficStopper(size_t parts) : parts_(parts) {}

private:
    void halt();
    void drive();
    // Whether the collider belongs to a stopped car ahead in this car's lane.
    bool stoppedAhead(const tc::Collider& other) const;
    size_t parts_;
    bool queued_ = false;
    // Physics steps counted here, and the last one in which a stopped car was ahead.
    long step_ = 0, lastSeenAhead_ = -10;
};

}  // namespace game
