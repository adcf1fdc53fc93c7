/*
 * Sets the object's whole rotation from x each frame, then advances x by one.
 */
#include "game/world/rotatingyaxis.h"

#include "engine/core/Transform.h"
#include "engine/core/Registry.h"

namespace game {

void rotatingyaxis::onFrame() {
    transform().setEulerAngles({270, x, 0});
    x = x + 1;
}

TC_COMPONENT(rotatingyaxis, { t.field("x", &rotatingyaxis::x); })

}  // namespace game
