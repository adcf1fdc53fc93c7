#pragma once
#include <cstddef>

#include "engine/core/Component.h"

namespace game {

// What both traffic behaviours do: while the player's vehicle is in the trigger
// volume the object stands on its path with its animated parts still; when it
// leaves, it drives on. The parts are the first children of the object's first
// child. No count of bodies is kept: any leave resumes, the next stay pauses again.
class TrafficStopper : public tc::Behaviour {
public:
    // Only the player's vehicle (a body) stops it: its volume against the ground and
    // the roads is never worked out.
    static constexpr bool hearsStaticGeometry = false;

    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerStay(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;

protected:
    explicit TrafficStopper(size_t parts) : parts_(parts) {}

private:
    void halt();
    void drive();
    size_t parts_;
};

}  // namespace game
