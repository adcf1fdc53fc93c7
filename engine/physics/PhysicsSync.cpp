/*
 * Brings Bullet's world in line with the scene before a step or a query. Each collider record is
 * given a shape, then joins a body's compound, becomes a separate trigger object or stands as a
 * static body; poses are afterwards copied across where a transform's change count differs from
 * the one stored. The work is passed on through shared dirty flags, so order matters: owners are
 * settled first, then shapes are built and placed, then dirty bodies are rebuilt, then poses are
 * compared, and joints come last because they depend on the finished bodies. Mesh triangles and
 * their trees are shared through one cache.
 */
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/TerrainShape.h"

namespace tc {

namespace {

// The lengths of the matrix's three axis columns, so parents' scales are included and a sign is
// lost: a scale of -2 comes out as 2.
Vec3 worldScale(const Transform& t) {
    Mat4 m = t.worldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// Takes the snapshot that later comparisons run against. The casts are unchecked, so kind must be
// the one kindOf gives for this same collider; an unknown kind keeps just the trigger flag and the
// centre.
ShapeParams paramsOf(const Collider& c, int kind) {
    ShapeParams p;
    p.kind = kind;
    p.trigger = c.isTrigger;
    p.center = c.center;
    switch (kind) {
        case kBox: p.size = static_cast<const BoxCollider&>(c).size; break;
        case kSphere: p.radius = static_cast<const SphereCollider&>(c).radius; break;
        case kCapsule: {
            auto& k = static_cast<const CapsuleCollider&>(c);
            p.radius = k.radius;
            p.height = k.height;
            p.direction = k.direction;
            break;
        }
        case kMesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            // Kept to be compared, not followed. An edit in place that leaves the pointer and the
            // vertex count as they were shows up here through revision alone.
            p.source = m.mesh.get();
            p.sourceSize = m.mesh ? m.mesh->vertices.size() : 0;
            p.revision = m.revision;
            break;
        }
        case kTerrain: {
            auto& t = static_cast<const TerrainCollider&>(c);
            p.size = t.size;
            p.samplesX = t.samplesX;
            p.samplesZ = t.samplesZ;
            p.source = t.heights.data();
            p.sourceSize = t.heights.size();
            p.revision = t.revision;
            break;
        }
        default: break;
    }
    return p;
}

// Whether a collider's shape fields are still the ones its shape was built with: the
// fields of its kind (the others are unset in both), for the common kinds without
// making the whole set again.
bool sameShape(const Collider& c, const ShapeParams& p) {
    if (c.isTrigger != p.trigger || c.center != p.center) return false;
    switch (p.kind) {
        case kBox: return static_cast<const BoxCollider&>(c).size == p.size;
        case kSphere: return static_cast<const SphereCollider&>(c).radius == p.radius;
        default: return paramsOf(c, p.kind) == p;
    }
}

// Volume of the bounding box, not of the shape itself: a sphere of radius 0.5 counts as 1, like a
// unit cube. rebuildBody uses it as a weight and divides by the sum, so the floor keeps a flat
// shape from weighing nothing.
float volumeOf(const btCollisionShape* s) {
    btVector3 lo, hi;
    s->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    return std::max(1e-6f, float(d.x() * d.y() * d.z()));
}

// Mesh triangles already built, kept across scenes: a level loaded again, or a model
// placed many times, reuses its tree (a large mesh's tree is most of a level's first
// physics step). Found by the triangles themselves, compared byte for byte, so a mesh
// edited in place is never taken for its old form. Those no collider uses are kept up to
// a budget, the oldest dropped first.
class MeshTriangleCache {
public:
    // Takes ownership of the new triangles and returns the set to use, which may be an older equal
    // one; the new set is then freed on return. The lock is held while a tree is built, so two
    // threads bringing the same mesh end up with one tree.
    std::shared_ptr<MeshTriangles> share(std::unique_ptr<MeshTriangles> made) {
        const Bytes b = bytesOf(made->triangles);
        made->hash = hashOf(b);
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            // The hash just rules entries out cheaply; sizes and bytes decide, so two meshes with
            // the same hash are still told apart.
            if ((*it)->hash != made->hash) continue;
            const Bytes k = bytesOf((*it)->triangles);
            if (k.vertices != b.vertices || k.indices != b.indices) continue;
            if (std::memcmp(k.vertexData, b.vertexData, b.vertices) != 0 ||
                std::memcmp(k.indexData, b.indexData, b.indices) != 0)
                continue;
            // Copied before the erase, which would otherwise drop the cache's reference and
            // invalidate the iterator while the entry is still needed.
            std::shared_ptr<MeshTriangles> found = *it;
            kept_.erase(it);
            kept_.push_back(found);  // the most recently used last
            return found;
        }
        // A new one: its tree over its own bounds, as Bullet's shape would build it.
        btBvhTriangleMeshShape probe(&made->triangles, true, false);
        // The probe is made without a tree of its own (its last argument) and supplies the local
        // bounds that a quantized tree is laid out in.
        btVector3 lo, hi;
        probe.getAabb(btTransform::getIdentity(), lo, hi);
        // Bullet's aligned allocation with placement new, because the destructor of MeshTriangles
        // ends the tree by hand and returns the memory with btAlignedFree.
        void* mem = btAlignedAlloc(sizeof(btOptimizedBvh), 16);
        made->tree = new (mem) btOptimizedBvh();
        made->tree->build(&made->triangles, true, probe.getLocalAabbMin(), probe.getLocalAabbMax());
        std::shared_ptr<MeshTriangles> built(std::move(made));
        kept_.push_back(built);
        // At this point the local pointer is a second reference, so the set just built does not
        // count as unused and cannot be dropped here.
        trim();
        return built;
    }

private:
    // Borrowed pointers into a triangle mesh with their lengths in bytes; adding triangles to that
    // mesh may leave them dangling.
    struct Bytes {
        const unsigned char* vertexData = nullptr;
        const unsigned char* indexData = nullptr;
        size_t vertices = 0, indices = 0;
    };
    // Lengths are count times stride. With single precision, one triangle holds three vertices of
    // 12 bytes and three indices of 4, giving 36 vertex bytes and 12 index bytes.
    static Bytes bytesOf(const btTriangleMesh& m) {
        Bytes b;
        int numVerts = 0, vertexStride = 0, indexStride = 0, numFaces = 0;
        PHY_ScalarType vertexType, indexType;
        m.getLockedReadOnlyVertexIndexBase(&b.vertexData, numVerts, vertexType, vertexStride, &b.indexData,
                                           indexStride, numFaces, indexType);
        b.vertices = size_t(numVerts) * size_t(vertexStride);
        b.indices = size_t(numFaces) * size_t(indexStride);
        return b;
    }
    // Mixes in each vertex byte but just the length of the indices. Meshes with equal vertices and
    // differently ordered indices therefore share a hash and are separated by the byte comparison
    // in share.
    static uint64_t hashOf(const Bytes& b) {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < b.vertices; ++i) h = (h ^ b.vertexData[i]) * 1099511628211ull;
        return h ^ b.indices;
    }
    // Must be called with the lock held. A use count of 1 means the cache alone holds the set.
    // Since share moves reused sets to the back, the walk from the front drops the longest unused
    // first: with 250000 and then 200000 unused triangles, the total of 450000 is over budget, the
    // first set goes and the second stays. Sets in use are skipped, whatever their size.
    void trim() {
        size_t unused = 0;
        for (auto& e : kept_)
            if (e.use_count() == 1) unused += size_t(e->triangles.getNumTriangles());
        for (auto it = kept_.begin(); it != kept_.end() && unused > kUnusedBudget;) {
            if (it->use_count() == 1) {
                unused -= size_t((*it)->triangles.getNumTriangles());
                it = kept_.erase(it);
            } else {
                ++it;
            }
        }
    }
    static constexpr size_t kUnusedBudget = 400000;  // triangles (about 40 MB with their trees)
    std::mutex mutex_;
    std::vector<std::shared_ptr<MeshTriangles>> kept_;
};

// One cache for the whole process, made on first use, so all physics worlds share it; that is why
// it carries a mutex.
MeshTriangleCache& meshTriangleCache() {
    static MeshTriangleCache cache;
    return cache;
}

}  // namespace

// Gives the kind that makes the static casts in paramsOf and buildShape valid. For a class not
// listed it returns -1, which leads to a record without a shape.
int kindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return kBox;
    if (dynamic_cast<const SphereCollider*>(&c)) return kSphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return kCapsule;
    if (dynamic_cast<const MeshCollider*>(&c)) return kMesh;
    if (dynamic_cast<const TerrainCollider*>(&c)) return kTerrain;
    return -1;
}

// Makes the shape from the collider's current fields and world scale. The record must be unplaced
// first, since a Bullet object would keep a bare pointer to the old shape. When nothing can be
// built the shape stays null, but the fields are stored all the same, so the failure is logged
// once and not tried again until a field changes.
void PhysicsWorld::Impl::buildShape(ColliderRecord& r) {
    // The shape goes first because it points into the triangles and heights released after it.
    r.shape.reset();
    r.triangles.reset();
    r.heights.clear();
    Collider& c = *r.collider;
    r.params = paramsOf(c, r.kind);
    r.scale = worldScale(c.transform());
    Vec3 s = glm::abs(r.scale);
    const ShapeParams& p = r.params;
    switch (p.kind) {
        case kBox: {
            // Bullet wants half sizes. Negative sizes are made positive and thin sides get a
            // floor: size (2, 0, 1) at scale 1 becomes (1, 0.005, 0.5).
            btVector3 half = toBt(glm::max(glm::abs(p.size * s) * 0.5f, Vec3(0.005f)));
            auto box = std::make_unique<btBoxShape>(half);
            // Bullet counts a box's margin inside its half sizes, so the margin must stay below
            // the smallest one. With a smallest half of 0.005 it is 0.0025; from 0.08 upwards it
            // is 0.04.
            btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
            box->setMargin(std::min<btScalar>(0.04f, minHalf * 0.5f));
            r.shape = std::move(box);
            break;
        }
        case kSphere:
            // A Bullet sphere cannot be stretched into an ellipsoid, so the largest axis decides:
            // radius 0.5 at scale (1, 2, 1) gives 1.
            r.shape = std::make_unique<btSphereShape>(std::max(0.001f, p.radius * std::max(s.x, std::max(s.y, s.z))));
            break;
        case kCapsule: {
            // The direction is the index of the long axis, and the modulo below picks the other
            // two: for 2 they are 0 and 1. The height includes both round ends while Bullet takes
            // just the cylinder between them, so height 2 with radius 0.5 leaves 1, and height 0.5
            // leaves 0, a plain sphere.
            int d = std::clamp(p.direction, 0, 2);
            float along = s[d];
            float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            float radius = std::max(0.001f, p.radius * across);
            float cylinder = std::max(0.0f, p.height * along - 2 * radius);
            if (d == 0)
                r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (d == 2)
                r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            else
                r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            break;
        }
        case kMesh: {
            auto* mc = static_cast<MeshCollider*>(&c);
            if (!mc->mesh || mc->mesh->vertices.empty()) {
                Log::write(c.describe() + ": mesh collider without a mesh; it collides with nothing");
                break;
            }
            const Mesh& m = *mc->mesh;
            auto made = std::make_unique<MeshTriangles>();
            btTriangleMesh& tris = made->triangles;
            for (const auto& sub : m.submeshes)
                for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                    uint32_t ia = sub[i], ib = sub[i + 1], ic = sub[i + 2];
                    // A triangle naming a vertex the mesh does not have is left out and the rest
                    // are kept. The loop bound likewise ignores one or two indices left over at
                    // the end of a submesh.
                    if (ia >= m.vertices.size() || ib >= m.vertices.size() || ic >= m.vertices.size()) continue;
                    // Scale is applied to the vertices themselves, so the cache sees the same
                    // model at another scale as different triangles. The last argument leaves
                    // equal vertices unmerged, which avoids a search for each one added.
                    tris.addTriangle(toBt(m.vertices[ia].position * r.scale), toBt(m.vertices[ib].position * r.scale),
                                     toBt(m.vertices[ic].position * r.scale), false);
                }
            if (tris.getNumTriangles() == 0) {
                Log::write(c.describe() + ": mesh collider without triangles; it collides with nothing");
                break;
            }
            // The local set is given away here; from now on the record's pointer is the one to
            // use, and it keeps the shared tree alive.
            r.triangles = meshTriangleCache().share(std::move(made));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(&r.triangles->triangles, true, false);
            // The shape is made without a tree and borrows the shared one, so it does not free it.
            // Both are built with quantization on and have to agree in that.
            shape->setOptimizedBvh(r.triangles->tree);
            r.shape = std::move(shape);
            break;
        }
        case kTerrain: {
            auto* t = static_cast<TerrainCollider*>(&c);
            // Two samples a side is the least that makes a cell, and it keeps the divisions by
            // samples minus one below from dividing by zero.
            if (t->samplesX < 2 || t->samplesZ < 2 ||
                t->heights.size() < size_t(t->samplesX) * size_t(t->samplesZ)) {
                Log::write(c.describe() + ": terrain grid of " + std::to_string(t->samplesX) + " x " +
                           std::to_string(t->samplesZ) + " samples with " + std::to_string(t->heights.size()) +
                           " heights; it collides with nothing");
                break;
            }
            float top = std::max(1e-3f, t->size.y * s.y);
            // The record holds its own scaled copy because the shape is handed a bare pointer to
            // it; the vector must not be resized while that shape exists. A stored height of 0.25
            // with a size of 100 at scale 1 becomes 25.
            r.heights.resize(size_t(t->samplesX) * size_t(t->samplesZ));
            for (size_t i = 0; i < r.heights.size(); ++i) r.heights[i] = std::clamp(t->heights[i], 0.0f, 1.0f) * top;
            auto hf = std::make_unique<TerrainShape>(t->samplesX, t->samplesZ, r.heights.data(), btScalar(top));
            // Turns grid steps into world lengths: 101 samples over a size of 100 give a spacing
            // of 1. The vertical factor is 1 because the heights are already scaled.
            hf->setLocalScaling(btVector3(t->size.x * s.x / float(t->samplesX - 1), 1,
                                          t->size.z * s.z / float(t->samplesZ - 1)));
            r.shape = std::move(hf);
            break;
        }
        default: break;
    }
}

// World pose of the collider's centre, with rotation but no scale. Bullet centres a height field
// on the middle of its height range, so a terrain is raised by half its height to put height 0 at
// the object's level. The kind is read from the stored fields, so buildShape must have run.
btTransform PhysicsWorld::Impl::colliderPose(const ColliderRecord& r) const {
    const Collider& c = *r.collider;
    Vec3 offset = c.center;
    if (r.params.kind == kTerrain) offset.y += static_cast<const TerrainCollider&>(c).size.y * 0.5f;
    return btTransform(toBt(c.transform().rotation()), toBt(c.transform().transformPoint(offset)));
}

// A body marked by several colliders is rebuilt once, which is why placing and unplacing just mark
// it.
void PhysicsWorld::Impl::rebuildDirtyBodies() {
    if (!bodiesDirty) return;
    bodiesDirty = false;
    for (auto& b : bodies)
        if (b->shapeDirty) rebuildBody(*b);
}

// Takes the record out of the world and out of its body, and can be called on one that was not
// placed. The owner pointer is left as it is, so a caller that changes owner must call this first,
// or the old body would keep the record in its lists. The shape is left for buildShape to replace.
void PhysicsWorld::Impl::unplace(ColliderRecord& r) {
    staticsDirty = true;
    // Serves static rigid bodies too: Bullet's dynamics world recognises them and removes them as
    // such. It has to happen before the object is freed below.
    if (r.object && r.objectInWorld) world->removeCollisionObject(r.object.get());
    r.objectInWorld = false;
    r.object.reset();
    if (r.owner) {
        auto drop = [&](RecordList& v) { v.erase(std::remove(v.begin(), v.end(), &r), v.end()); };
        drop(r.owner->solids);
        drop(r.owner->triggers);
        markDirty(*r.owner);
    }
    r.childIndex = -1;
    r.placed = false;
}

void PhysicsWorld::Impl::addObject(ColliderRecord& r, int group) {
    // The pointer is untyped, so the index beside it says which kind of record it leads to.
    r.object->setUserPointer(&r);
    r.object->setUserIndex(int(RecordKind::Collider));
    world->addCollisionObject(r.object.get(), group, maskFor(group));
    r.objectInWorld = true;
}

// Expects an unplaced record whose shape buildShape has just made. A solid on a body gets no
// Bullet object of its own: it joins the body's list and rebuildBody puts it in the compound.
// Triggers and static solids get their own object.
void PhysicsWorld::Impl::place(ColliderRecord& r) {
    r.placed = true;
    staticsDirty = true;
    // Still marked as placed, so a collider without a shape is not built again at each structure
    // pass.
    if (!r.shape) return;
    bool trigger = r.params.trigger;
    if (r.owner) {
        if (trigger) {
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionShape(r.shape.get());
            r.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Kept active because Bullet tests no pair in which both objects are asleep, and this
            // trigger must still meet sleeping ones.
            r.object->setActivationState(DISABLE_DEACTIVATION);
            // Where it is, not at the origin: the broadphase pairs a new object with
            // everything its bounds meet at once, and a world of triggers made at
            // the origin would pair each with every other one (and keep the pair
            // cache's tables at that size for good).
            r.object->setWorldTransform(colliderPose(r));
            r.owner->triggers.push_back(&r);
            addObject(r, kBodyTrigger);
        } else {
            r.owner->solids.push_back(&r);
        }
        markDirty(*r.owner);
        return;
    }
    btTransform pose = colliderPose(r);
    if (trigger) {
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        r.object->setWorldTransform(pose);
        r.object->setActivationState(ISLAND_SLEEPING);  // as Bullet leaves static bodies
        addObject(r, kStaticTrigger);
    } else {
        // Mass 0 is what makes a Bullet body static.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get());
        info.m_startWorldTransform = pose;
        info.m_friction = 0.8f;
        info.m_restitution = 1;  // Bullet multiplies the pair's: a hit takes the body's own
        r.object = std::make_unique<btRigidBody>(info);
        r.object->setWorldTransform(pose);
        r.object->setUserPointer(&r);
        r.object->setUserIndex(int(RecordKind::Collider));
        world->addRigidBody(static_cast<btRigidBody*>(r.object.get()), kStatic, maskFor(kStatic));
        r.objectInWorld = true;
    }
    // Remembers the transforms this pose was read from, so the next sync does not move it again.
    // Colliders on a body returned earlier: theirs counts up to the body's object and is set in
    // rebuildBody.
    r.chain = chainChanges(&r.collider->object());
}

// The nearest Rigidbody on the object or above it wins. One that has no record yet is passed over
// and the search goes on upwards; null means the collider is static.
BodyRecord* PhysicsWorld::Impl::findOwner(const Collider& c) const {
    for (SceneObject* o = &c.object(); o; o = o->parent())
        if (auto* rb = o->getComponent<Rigidbody>(); rb && rb->handle) return static_cast<BodyRecord*>(rb->handle);
    return nullptr;
}

int PhysicsWorld::Impl::depthOf(const SceneObject* o) {
    int d = 0;
    for (; o; o = o->parent()) ++d;
    return d;
}

// Colliders that keep their owner stay as they are. The others are taken out and left unplaced for
// syncStructure to build and place. A collider going from one body to another marks both for a
// rebuild, the old one through unplace.
void PhysicsWorld::Impl::resolveOwners() {
    structureDirty = false;
    for (auto& cr : colliders) {
        cr->parentSeen = cr->collider->object().parent();
        BodyRecord* want = findOwner(*cr->collider);
        if (want == cr->owner && cr->placed) continue;
        unplace(*cr);
        cr->owner = want;
        if (want) markDirty(*want);
    }
    for (auto& b : bodies) {
        b->depth = depthOf(&b->rb->object());
        b->parentSeen = b->rb->object().parent();
    }
    dynamicsDirty = true;  // the depths the order goes by
}

// The inertia is stored for a mass of 1 and scaled here. Mass 0 gives a kinematic body infinite
// mass in the solver. The world inertia depends on both mass and rotation, hence the update after
// either case.
void PhysicsWorld::Impl::applyMass(BodyRecord& b) {
    float m = std::max(1e-4f, b.rb->mass());
    if (b.rb->isKinematic()) {
        b.body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        b.body->setMassProps(m, b.unitInertia * m);
    }
    b.body->updateInertiaTensor();
}

// Drag here means that each substep keeps 1 - h * drag of the velocity, while Bullet keeps (1 -
// damping) to the power h, so the formula is solved for damping. With h 0.02 and drag 5 a substep
// keeps 0.9; 0.9 to the power 50 is about 0.005, so damping is about 0.995. A drag of 50 or more
// stops the body in one substep. The result holds for the current substep length and has to be
// made again when that changes.
btScalar PhysicsWorld::Impl::dampingFor(float drag) const {
    float h = owner.substepLength();
    float perStep = std::clamp(1.0f - h * std::max(0.0f, drag), 0.0f, 1.0f);
    return btScalar(1.0 - std::pow(double(perStep), 1.0 / double(h)));
}

void PhysicsWorld::Impl::applyDamping(BodyRecord& b) {
    b.body->setDamping(dampingFor(b.rb->drag()), dampingFor(b.rb->angularDrag()));
    b.body->setRestitution(b.rb->bounciness());
}

void PhysicsWorld::Impl::applyGravity(BodyRecord& b) {
    int flags = b.body->getFlags();
    if (b.rb->useGravity()) {
        // The flag must go with the value: without it Bullet would write the world's gravity over
        // a body that wants none, for instance when the body is added.
        b.body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(world->getGravity());
    } else {
        b.body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
}

// Needs the current compound. The threshold is the motion per substep above which Bullet sweeps a
// sphere ahead of the body. A unit cube has r 0.5, so it is swept beyond 0.5, or beyond 0.125 when
// continuous, with a sphere of 0.4 that stays within its thinnest side. A threshold of 0 turns
// sweeping off.
void PhysicsWorld::Impl::applyCcd(BodyRecord& b) {
    if (b.solids.empty()) {
        b.body->setCcdMotionThreshold(0);
        return;
    }
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    btScalar r = std::max<btScalar>(0.01f, std::min(half.x(), std::min(half.y(), half.z())));
    b.body->setCcdMotionThreshold(b.rb->continuousCollision() ? r * 0.25f : r);
    b.body->setCcdSweptSphereRadius(r * 0.8f);
}

void PhysicsWorld::Impl::removeFromWorld(BodyRecord& b) {
    dynamicsDirty = true;
    // Constraints refer to the Bullet body directly, so they go before it does. syncJoints makes
    // them again once the body is back.
    dropJointsOf(b);
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::addToWorld(BodyRecord& b) {
    dynamicsDirty = true;
    bool kin = b.rb->isKinematic();
    // The flags are set before the body is added, because Bullet looks at them then to decide how
    // to treat it.
    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    // Mass before gravity: Bullet stores gravity as a force worked out from the mass the body has
    // at that moment.
    applyMass(b);
    applyGravity(b);
    int group = kin ? kKinematic : kDynamic;
    world->addRigidBody(b.body.get(), group, maskFor(group));
    applyGravity(b);
    b.inWorld = true;
    b.kinematicInWorld = kin;
}

// Makes the body anew from its listed colliders and its object's current pose. Listed solids all
// have a shape, as place leaves out those without. The body is out of the world throughout, so
// Bullet does not see it half changed.
void PhysicsWorld::Impl::rebuildBody(BodyRecord& b) {
    b.shapeDirty = false;
    removeFromWorld(b);
    // Colliders are listed in the order they were placed; sorting by id makes the child order and
    // the rounding of the sums independent of that.
    std::sort(b.solids.begin(), b.solids.end(), [](auto* x, auto* y) { return x->id < y->id; });
    std::sort(b.triggers.begin(), b.triggers.end(), [](auto* x, auto* y) { return x->id < y->id; });
    SceneObject& obj = b.rb->object();
    btTransform bodyPose = poseOf(obj);
    btTransform inv = bodyPose.inverse();

    std::vector<btTransform> locals;
    btVector3 centre(0, 0, 0);
    float volume = 0;
    for (ColliderRecord* s : b.solids) {
        // The collider in the object's frame. Centres are averaged by volume: a volume of 1 at x 0
        // and one of 2 at x 3 put the centre at (0 + 6) / 3 = 2.
        btTransform l = inv * colliderPose(*s);
        locals.push_back(l);
        float v = volumeOf(s->shape.get());
        centre += l.getOrigin() * v;
        volume += v;
        s->chain = chainChanges(&s->collider->object(), &obj);
    }
    if (b.rb->hasCustomCenterOfMass())
        centre = toBt(b.rb->centerOfMass());
    else if (volume > 0)
        centre /= volume;
    // Bullet's body origin is its centre of mass, so children are shifted back by it: with the
    // centre at x 2, children at 0 and 3 end up at -2 and 1. Without solids or a custom centre,
    // the shift is zero.
    b.com = btTransform(btQuaternion::getIdentity(), centre);
    btTransform comInv = b.com.inverse();

    auto compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
        compound->addChildShape(comInv * locals[i], b.solids[i]->shape.get());
        b.solids[i]->childIndex = int(i);
    }
    // The body is pointed at the new compound before the move below frees the old one.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);

    if (!b.solids.empty()) {
        btVector3 in;
        // Worked out for mass 1: a unit cube gives 1/6 about each axis, which applyMass turns into
        // 1 for a mass of 6. The floor keeps the inverse finite for very thin shapes.
        b.compound->calculateLocalInertia(1, in);
        b.unitInertia = btVector3(std::max<btScalar>(in.x(), 1e-3f), std::max<btScalar>(in.y(), 1e-3f),
                                  std::max<btScalar>(in.z(), 1e-3f));
    } else {
        b.unitInertia = btVector3(0.1f, 0.1f, 0.1f);
    }
    for (ColliderRecord* t : b.triggers) {
        t->local = comInv * (inv * colliderPose(*t));
        t->chain = chainChanges(&t->collider->object(), &obj);
    }
    btTransform world = bodyPose * b.com;
    b.body->setWorldTransform(world);
    b.body->setInterpolationWorldTransform(world);
    b.body->setFriction(0.6f);
    b.body->setRollingFriction(0);
    applyDamping(b);
    applyCcd(b);
    addToWorld(b);
    b.chain = chainChanges(&obj);
    moveTriggers(b);
    // Tells syncJoints that pivots stored in the old centre of mass frame no longer fit.
    ++b.generation;
}

// Placing colliders marks their bodies dirty, so the bodies are rebuilt after the whole loop. That
// last call also serves bodies marked for other reasons when the structure itself has not changed.
void PhysicsWorld::Impl::syncStructure() {
    // A closing scene's records wait for the teardown, some without their components.
    if (closing) return;
    if (structureDirty) {
        resolveOwners();
        for (auto& cr : colliders)
            if (!cr->placed) {
                buildShape(*cr);
                place(*cr);
            }
    }
    rebuildDirtyBodies();
}

// With stepFollows it prepares a step of the given substep length; without, it makes the world
// ready for a query. It settles structure and shapes first, returns early if nothing moved, and
// otherwise walks bodies, then statics, then joints.
void PhysicsWorld::Impl::sync(bool stepFollows, btScalar substep) {
    if (closing) return;  // as syncStructure
    // A ray cast right after another (a camera's, a car's) with no transform changed
    // and nothing added, removed or moved to another parent since the last sync: the
    // walks over every body's and collider's chain below would change nothing.
    // The same holds for the step's own sync right after a ray's (a car's wheels cast
    // just before the step): every pose is as that sync read it.
    const bool quiet = posesSyncedAt == Transform::changesOnThisThread() &&
                       posesHierarchy == scene.hierarchyVersion() && !structureDirty && !bodiesDirty &&
                       !staticsDirty && !dynamicsDirty;
    // Objects moved to another parent may belong to another body now. Every such
    // move changes the scene's hierarchy version: without one, nothing to look at.
    if (scene.hierarchyVersion() != parentsCheckedAt) {
        parentsCheckedAt = scene.hierarchyVersion();
        for (auto& cr : colliders)
            if (cr->collider->object().parent() != cr->parentSeen) structureDirty = true;
        for (auto& b : bodies)
            if (b->rb->object().parent() != b->parentSeen) structureDirty = true;
    }
    syncStructure();
    refreshColliderLists();
    // Shape fields written since the last build: here for the colliders that are
    // not part of a body, in the bodies' pass below for theirs (which it reads
    // anyway).
    bool rebuilt = false;
    // Rebuilding changes the flags and the bodies' lists but not this list, so the loop may go on.
    // A collider on a body that had no shape is in here too and may gain one, hence the body
    // rebuild that follows.
    for (ColliderRecord* r : loose) rebuilt |= rebuildIfChanged(*r);
    if (rebuilt) rebuildDirtyBodies();
    // Shape fields written by hand are still looked at.
    if (quiet && !rebuilt && bodyShapesAsBuilt()) {
        // No body moved since: before a step every kinematic body's velocities are due,
        // which is what the world makes without a list.
        world->kinematicsDue = nullptr;
        if (!joints.empty()) syncJoints();
        if (stepFollows) {
            // All ones stands for no sync at all, so the next call cannot take the quiet path on
            // the strength of poses read before the step.
            posesSyncedAt = shapesSeenAt = ~uint64_t(0);
            stepSyncedAt = Transform::changesOnThisThread();
        } else {
            shapesSeenAt = posesSyncedAt;
        }
        return;
    }
    bool bodyShapesChanged = false;
    // A kinematic velocity is distance over time, so it needs a substep longer than zero.
    const bool velocitiesHere = stepFollows && substep > 0;
    kinematicsDue.clear();
    // Transforms set since the world last wrote them.
    for (auto& bp : bodies) {
        BodyRecord& b = *bp;
        SceneObject& obj = *b.host;
        uint64_t chain = chainChanges(&obj);
        const bool kinematic = velocitiesHere && b.inWorld && b.kinematicInWorld &&
                               b.body->getActivationState() != ISLAND_SLEEPING && b.body->isKinematicObject();
        if (chain != b.chain) {
            b.chain = chain;
            btTransform t = poseOf(obj) * b.com;
            b.body->setWorldTransform(t);
            // Bullet derives a kinematic velocity from the difference between these two
            // transforms. Setting both makes a changed transform a jump, without a velocity that
            // would fling whatever it touches.
            b.body->setInterpolationWorldTransform(t);
            if (kinematic) b.body->saveKinematicState(substep);
            // A step refreshes the bounds of active bodies itself. A query, or a body the step
            // would pass over, needs them now.
            if (!(stepFollows && b.inWorld && b.body->isActive())) world->updateSingleAabb(b.body.get());
            moveTriggers(b);
        } else if (kinematic) {
            kinematicsDue.push_back(b.body.get());
        }
        bool moved = false;
        for (ColliderRecord* s : b.solids) {
            if (!sameShape(*s->collider, s->params)) bodyShapesChanged = true;
            // Counts from the collider up to the body's object but not that object, so moving the
            // whole body does not touch its children. For a collider on the body's own object the
            // sum is 0.
            uint64_t c = chainChanges(&s->collider->object(), &obj);
            if (c == s->chain) continue;
            s->chain = c;
            // The last argument puts off the compound's bounds, which are recalculated once below
            // however many children moved.
            b.compound->updateChildTransform(s->childIndex, b.com.inverse() * (poseOf(obj).inverse() * colliderPose(*s)),
                                             false);
            moved = true;
        }
        if (moved) {
            b.compound->recalculateLocalAabb();
            if (!(stepFollows && b.inWorld && b.body->isActive())) world->updateSingleAabb(b.body.get());
        }
        for (ColliderRecord* t : b.triggers) {
            if (!sameShape(*t->collider, t->params)) bodyShapesChanged = true;
            uint64_t c = chainChanges(&t->collider->object(), &obj);
            if (c == t->chain) continue;
            t->chain = c;
            // Done after the body's own pose was updated, because the trigger's world pose is
            // built on it.
            t->local = b.com.inverse() * (poseOf(obj).inverse() * colliderPose(*t));
            if (t->object) t->object->setWorldTransform(b.body->getWorldTransform() * t->local);
        }
    }
    // A rebuilt body may stand elsewhere (its centre of mass moves): the step makes
    // every kinematic body's velocities then.
    world->kinematicsDue = velocitiesHere && !bodyShapesChanged ? &kinematicsDue : nullptr;
    if (bodyShapesChanged) {
        // Built again as a whole (a body's pose and bounds come from the rebuild).
        bool any = false;
        // Left until the pass above is over, since a rebuild takes records out of the very lists
        // it was walking.
        for (auto& cr : colliders) any |= rebuildIfChanged(*cr);
        if (any) rebuildDirtyBodies();
    }
    // Rebuilding one below only marks the lists for the next sync: the records stay.
    for (ColliderRecord* rp : statics) {
        ColliderRecord& r = *rp;
        // The list dates from before the rebuilds above, in which a record may have lost its
        // object.
        if (r.owner || !r.object) continue;
        uint64_t chain = chainChanges(&r.collider->object());
        if (chain == r.chain) continue;
        r.chain = chain;
        // Scale is built into the shape, so a change of scale needs a new one; a move or turn just
        // needs the transform set.
        if (worldScale(r.collider->transform()) != r.scale) {
            unplace(r);
            buildShape(r);
            place(r);
            continue;
        }
        r.object->setWorldTransform(colliderPose(r));
        world->updateSingleAabb(r.object.get());
        if (stepFollows) movedStatics.push_back(r.object.get());
    }
    refreshBodyLists();
    if (!joints.empty()) syncJoints();
    // The step that follows writes poses back; a ray's sync has read them all.
    posesSyncedAt = stepFollows ? ~uint64_t(0) : Transform::changesOnThisThread();
    stepSyncedAt = stepFollows ? Transform::changesOnThisThread() : ~uint64_t(0);
    posesHierarchy = scene.hierarchyVersion();
    // Shape fields changed since the build were rebuilt above (bodies' and loose ones).
    shapesSeenAt = posesSyncedAt;
}

// Covers the colliders in bodies' lists; sync has already checked the loose ones. Lets a shape
// field written without any transform change still end the quiet path.
bool PhysicsWorld::Impl::bodyShapesAsBuilt() const {
    for (auto& bp : bodies) {
        for (ColliderRecord* s : bp->solids)
            if (!sameShape(*s->collider, s->params)) return false;
        for (ColliderRecord* t : bp->triggers)
            if (!sameShape(*t->collider, t->params)) return false;
    }
    return true;
}

// Out of the world before it is freed. The joint's record stays, so syncJoints can make a new
// constraint later.
void PhysicsWorld::Impl::dropConstraint(JointRecord& j) {
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
}

void PhysicsWorld::Impl::dropJointsOf(const BodyRecord& b) {
    for (auto& j : joints)
        if (j->constraint && (j->a == &b || j->b == &b)) dropConstraint(*j);
}

// Makes, keeps or drops each joint's constraint. It needs two different bodies that are both in
// the world; until then the joint has none and is looked at again at each call.
void PhysicsWorld::Impl::syncJoints() {
    for (auto& jp : joints) {
        JointRecord& j = *jp;
        Rigidbody* own = j.joint->object().getComponent<Rigidbody>();
        Rigidbody* other = j.joint->connectedBody.get();
        auto* a = own ? static_cast<BodyRecord*>(own->handle) : nullptr;
        auto* b = other ? static_cast<BodyRecord*>(other->handle) : nullptr;
        const bool ready = a && b && a != b && a->inWorld && b->inWorld;
        if (!ready) {
            if (j.constraint) dropConstraint(j);
            continue;
        }
        // The same bodies with unchanged generations: the pivots still fit.
        if (j.constraint && j.a == a && j.b == b && j.generationA == a->generation && j.generationB == b->generation)
            continue;
        if (j.constraint) dropConstraint(j);
        // The anchor where the bodies stand now, in each body's own (centre of mass) frame.
        const btVector3 at = toBt(j.joint->transform().transformPoint(j.joint->anchor));
        // Both pivots come from one world point, so a new constraint starts without pulling. After
        // a rebuild the anchor is taken afresh from the current poses.
        const btVector3 pivotA = a->body->getWorldTransform().inverse() * at;
        const btVector3 pivotB = b->body->getWorldTransform().inverse() * at;
        const Joint& joint = *j.joint;
        if (joint.maxSwing > 0 || joint.maxTilt > 0) {
            // A cone about the joint's forward axis: the swing about its up axis and
            // the tilt about its side limited apart, the twist (roll) as the tilt.
            const Transform& t = joint.transform();
            const btVector3 f = toBt(glm::normalize(t.forward())), u = toBt(glm::normalize(t.up()));
            const btVector3 s = f.cross(u);
            // The matrix is filled by rows, so the axes stand in its columns: x is forward, the
            // axis Bullet twists about, y is up and z the side, which their cross product makes
            // right-handed.
            btTransform frame(btMatrix3x3(f.x(), u.x(), s.x(), f.y(), u.y(), s.y(), f.z(), u.z(), s.z()), at);
            const btTransform frameA = a->body->getWorldTransform().inverse() * frame;
            const btTransform frameB = b->body->getWorldTransform().inverse() * frame;
            auto cone = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, frameA, frameB);
            // Limits in radians: 45 degrees gives about 0.785. Zero or less means hardly limited,
            // 162 degrees, and larger values stop at 170.
            auto span = [](float degrees) { return degrees > 0 ? glm::radians(std::min(degrees, 170.0f)) : SIMD_PI * 0.9f; };
            // swing span 1 turns about the frame's z (the side), 2 about its y (up).
            cone->setLimit(span(joint.maxTilt), span(joint.maxSwing), span(joint.maxTilt));
            j.constraint = std::move(cone);
        } else {
            j.constraint = std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, pivotA, pivotB);
        }
        // The second argument turns off collisions between the two joined bodies.
        world->addConstraint(j.constraint.get(), true);
        j.a = a;
        j.b = b;
        j.generationA = a->generation;
        j.generationB = b->generation;
    }
}

// The lists overlap. Loose holds what the bodies' pass does not see, including a collider on a
// body that has no shape; statics holds ownerless ones with a Bullet object, whose poses sync must
// follow.
void PhysicsWorld::Impl::refreshColliderLists() {
    if (!staticsDirty) return;
    staticsDirty = false;
    statics.clear();
    loose.clear();
    for (auto& cr : colliders) {
        ColliderRecord& r = *cr;
        bool onBody = r.owner && r.placed && r.shape;
        if (!onBody) loose.push_back(&r);
        if (!r.owner && r.object) statics.push_back(&r);
    }
}

// For a collider on a body this just marks the body dirty, and its compound still points at the
// shape freed here. The caller must run rebuildDirtyBodies before the world is used again.
bool PhysicsWorld::Impl::rebuildIfChanged(ColliderRecord& r) {
    if (r.placed && sameShape(*r.collider, r.params)) return false;
    unplace(r);
    buildShape(r);
    place(r);
    return true;
}

}  // namespace tc
