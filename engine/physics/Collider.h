#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace tc {

class Rigidbody;

// A shape for collisions and trigger volumes. Colliders on child objects join the
// nearest parent's body; a collider without any body above it is static.
// The behaviours of the collider's object receive onTriggerEnter/Stay/Leave with the
// other collider; a disabled, deactivated or destroyed collider ends its contacts
// (leave / collision end delivered to the side still active).
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};

    // The body this collider is part of (nullptr: static).
    Rigidbody* attachedRigidbody() const;

    void onActivate() override;
    void onDeactivate() override;

    // The world's handle; owned by the world.
    void* handle = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
};

// Static triangle mesh (roads, buildings, ramps).
class MeshCollider : public Collider {
public:
    std::shared_ptr<Mesh> mesh;
    // The mesh was edited in place: rebuild the shape at the next physics step.
    void meshChanged() { ++revision; }
    int revision = 0;
};

// Height-field terrain: a grid of heights (row-major, z rows of x samples) spanning
// size.x by size.z world units, heights scaled by size.y, centred on the object.
class TerrainCollider : public Collider {
public:
    int samplesX = 0, samplesZ = 0;
    std::vector<float> heights;  // 0..1, times size.y
    Vec3 size{100, 10, 100};
    // Height of the surface under a world point, on the same triangles the physics
    // world uses; the object's own height when the grid is empty or the point is off it.
    float heightAt(float worldX, float worldZ) const;
    // The heights were edited in place: rebuild the shape at the next physics step.
    void heightsChanged() { ++revision; }
    int revision = 0;
};

// What a collision callback receives: the other side.
struct Collision {
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // its body, if any
    SceneObject* object = nullptr;    // the other collider's object
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec3 relativeVelocity{0, 0, 0};
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float distance = 0;
};

// Queries on the active scene's physics world.
class Physics {
public:
    // Nearest hit along the ray within maxDistance; triggers are ignored.
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance);
};

}  // namespace tc
