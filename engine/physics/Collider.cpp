/*
 * Connects colliders to the physics world and answers terrain height and ray queries. Activation
 * adds a collider to the world and deactivation removes it, so the world holds it just between
 * those calls. heightAt works from the component's own height grid without asking the world, while
 * the raycasts are passed on to the active one. The registrations at the end bind each shape's
 * fields to names.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"

namespace tc {

void Collider::onActivate() { PhysicsWorld::of(*this).addCollider(*this); }

void Collider::onDeactivate() {
    // The world is looked up and may be absent, in which case there is nothing to remove.
    if (auto* w = scene().findSystem<PhysicsWorld>()) w->removeCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object, so a body there wins over one higher up. A body that is
    // not in the world is passed over and the search goes on.
    for (SceneObject* o = &object(); o; o = o->parent())
        if (auto* rb = o->getComponent<Rigidbody>(); rb && rb->inWorld()) return rb;
    return nullptr;
}

float TerrainCollider::heightAt(float worldX, float worldZ) const {
    Vec3 origin = transform().position();
    // One quad needs two samples each way. The sizes are tested as !(x > 0) so that NaN is turned
    // away too.
    if (samplesX < 2 || samplesZ < 2 || heights.size() < size_t(samplesX) * size_t(samplesZ) || !(size.x > 0) ||
        !(size.z > 0))
        return origin.y;
    Vec3 local = transform().inverseTransformPoint(Vec3(worldX, origin.y, worldZ)) - center;
    // Turns the centred position into grid units: with size.x 100, 11 samples and local.x 23, gx
    // is (0.23 + 0.5) * 10 = 7.3, which is quad 7 with u = 0.3.
    float gx = (local.x / size.x + 0.5f) * float(samplesX - 1);
    float gz = (local.z / size.z + 0.5f) * float(samplesZ - 1);
    if (!(gx >= 0) || !(gz >= 0) || gx > float(samplesX - 1) || gz > float(samplesZ - 1)) return origin.y;
    // On the far edge gx equals samplesX - 1; stepping back one quad gives u = 1 and keeps x + 1
    // inside the grid.
    int x = std::min(int(gx), samplesX - 2);
    int z = std::min(int(gz), samplesZ - 2);
    float u = gx - float(x), v = gz - float(z);
    auto h = [&](int i, int j) { return std::clamp(heights[size_t(j) * size_t(samplesX) + size_t(i)], 0.0f, 1.0f); };
    // The quad is split along the diagonal from (x + 1, z) to (x, z + 1), as in the physics world.
    float y;
    // Corner (x, z) is the base of this triangle: with heights 0.2 there, 0.4 at x + 1 and 0.6 at
    // z + 1, u = 0.25 and v = 0.5 give 0.2 + 0.05 + 0.2 = 0.45.
    if (u + v <= 1)
        y = h(x, z) + u * (h(x + 1, z) - h(x, z)) + v * (h(x, z + 1) - h(x, z));
    else
        y = h(x + 1, z + 1) + (1 - u) * (h(x, z + 1) - h(x + 1, z + 1)) + (1 - v) * (h(x + 1, z) - h(x + 1, z + 1));
    return transform().transformPoint(center + Vec3(local.x, y * size.y, local.z)).y;
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    PhysicsWorld* w = PhysicsWorld::active();
    // Without an active world the answer is false and hit is left as the caller passed it.
    return w && w->raycast(origin, direction, maxDistance, &hit);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance) {
    PhysicsWorld* w = PhysicsWorld::active();
    return w && w->raycast(origin, direction, maxDistance, nullptr);
}

// A collider switched off in the scene file ("enabled": false) stays out of the physics
// world until a behaviour enables it (the sea surface the jet ski rides on).
TC_COMPONENT(BoxCollider, {
    t.field("isTrigger", &BoxCollider::isTrigger);
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
    t.enabledProperty();
})

TC_COMPONENT(SphereCollider, {
    t.field("isTrigger", &SphereCollider::isTrigger);
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
    t.enabledProperty();
})

TC_COMPONENT(CapsuleCollider, {
    t.field("isTrigger", &CapsuleCollider::isTrigger);
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
    t.enabledProperty();
})

TC_COMPONENT(MeshCollider, {
    t.field("isTrigger", &MeshCollider::isTrigger);
    t.field("center", &MeshCollider::center);
    t.field("mesh", &MeshCollider::mesh);
    t.enabledProperty();
})

TC_COMPONENT(TerrainCollider, {
    t.field("isTrigger", &TerrainCollider::isTrigger);
    t.field("center", &TerrainCollider::center);
    t.field("samplesX", &TerrainCollider::samplesX);
    t.field("samplesZ", &TerrainCollider::samplesZ);
    t.field("heights", &TerrainCollider::heights);
    t.field("size", &TerrainCollider::size);
    t.enabledProperty();
})

}  // namespace tc
