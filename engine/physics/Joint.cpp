/*
 * Adds a joint to the physics world when its component activates, takes it out on deactivation if
 * that world is found, and registers its four fields by name.
 */
#include "engine/physics/Joint.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"

namespace tc {

void Joint::onActivate() { PhysicsWorld::of(*this).addJoint(*this); }
void Joint::onDeactivate() {
    if (auto* w = scene().findSystem<PhysicsWorld>()) w->removeJoint(*this);
}

TC_COMPONENT(Joint, {
    t.field("connectedBody", &Joint::connectedBody);
    t.field("anchor", &Joint::anchor);
    t.field("maxSwing", &Joint::maxSwing);
    t.field("maxTilt", &Joint::maxTilt);
})

}  // namespace tc
