#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/Time.h"
#include "engine/core/Mesh.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsRecords.h"
#include "tests/engine/PhysicsTestScene.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

TEST(PhysicsBodies, KinematicIsHeldAndReleasedFalls) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 10, 0});
    auto& rb = *box.getComponent<Rigidbody>();
    rb.setKinematic(true);
    t.start();
    t.seconds(1);
    EXPECT_EQ(box.transform().position().y, 10.0f);
    // A kinematic body still goes where its transform is set.
    box.transform().setPosition({3, 8, 0});
    t.seconds(0.5);
    EXPECT_EQ(box.transform().position(), Vec3(3, 8, 0));
    rb.setKinematic(false);
    t.seconds(1);
    // About g / 2 in one second.
    EXPECT_NEAR(box.transform().position().y, 8 - 4.9f, 0.3f);
    EXPECT_NEAR(box.transform().position().x, 3, 1e-4);
    // Frozen again in mid-fall: held, and no velocity kept.
    rb.setKinematic(true);
    float y = box.transform().position().y;
    t.seconds(0.5);
    EXPECT_EQ(box.transform().position().y, y);
    EXPECT_EQ(rb.velocity(), Vec3(0));
}

TEST(PhysicsBodies, ForcesTakenBeforeTurningKinematicAreDropped) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 0, 0}, {1, 1, 1}, 2);
    auto& rb = *box.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    t.start();
    rb.addForce({10, 0, 0});
    rb.addTorque({0, 10, 0});
    rb.setKinematic(true);
    t.engine.frame(0.02);
    rb.setKinematic(false);
    t.engine.frame(0.02);
    EXPECT_EQ(rb.velocity(), Vec3(0));
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    // Forces taken while dynamic still work after the round trip.
    rb.addForce({10, 0, 0});
    t.engine.frame(0.02);
    EXPECT_NEAR(rb.velocity().x, 10.0f / 2 * 0.02f, 1e-4f);
}

// A kinematic body below a body the simulation moves (a car held on a carrier): its
// collider goes where its object is carried.
TEST(PhysicsBodies, KinematicBodyBelowAMovingBodyIsCarriedAlong) {
    tctest::TestEngine t;
    auto& carrier = tctest::dynamicBox(*t.scene, "Carrier", {0, 1, 0}, {2, 1, 2}, 100);
    auto& crb = *carrier.getComponent<Rigidbody>();
    crb.setUseGravity(false);
    crb.setDrag(0);
    auto& car = t.scene->createObject("Car", &carrier);
    car.transform().setLocalPosition({0, 2, 0});
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& carBox = car.addComponent<BoxCollider>();
    t.start();
    crb.setVelocity({5, 0, 0});
    t.seconds(1);
    const float x = carrier.transform().position().x;
    ASSERT_GT(x, 4.0f);
    EXPECT_NEAR(car.transform().position().x, x, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({x, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, &carBox);
    EXPECT_NEAR(hit.distance, 10 - 3.5f, 0.05f);
    // Nothing is left where it started.
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}, 20));
}

TEST(PhysicsBodies, GravityOffFloats) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 10, 0});
    box.getComponent<Rigidbody>()->setUseGravity(false);
    t.start();
    t.seconds(1);
    EXPECT_EQ(box.transform().position().y, 10.0f);
    box.getComponent<Rigidbody>()->setUseGravity(true);
    t.seconds(0.5);
    EXPECT_LT(box.transform().position().y, 9.0f);
}

TEST(PhysicsBodies, TinyTimeScaleStopsPhysicsSteps) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 10, 0});
    t.start();
    t.seconds(0.2);
    auto& world = t.scene->system<PhysicsWorld>();
    uint64_t steps = world.stepCount();
    float y = box.transform().position().y;
    Time::setTimeScale(0.00001f);
    t.seconds(10);
    EXPECT_EQ(world.stepCount(), steps);
    EXPECT_EQ(box.transform().position().y, y);
    Time::setTimeScale(1);
    t.seconds(0.2);
    EXPECT_GT(world.stepCount(), steps);
    EXPECT_LT(box.transform().position().y, y);
}

TEST(PhysicsBodies, ForceModesChangeVelocityByOneStep) {
    // mass 2, no gravity, one fixed step of 0.02 s after the call.
    struct Case {
        ForceMode mode;
        float expected;  // velocity along x after one step for an input of 10
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        tctest::TestEngine t;
        auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 0, 0}, {1, 1, 1}, 2);
        auto& rb = *box.getComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setAngularDrag(0);
        t.start();
        rb.addForce({10, 0, 0}, c.mode);
        t.engine.frame(0.02);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f);
        EXPECT_NEAR(rb.velocity().y, 0, 1e-6f);
        // A force lasts one step only; the velocity stays.
        t.engine.frame(0.02);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f);
    }
}

TEST(PhysicsBodies, RelativeForceAndTorqueUseTheBodysAxes) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 0, 0});
    box.transform().setEulerAngles({0, 90, 0});  // own forward is world +x
    auto& rb = *box.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    t.start();
    rb.addRelativeForce({0, 0, 5}, ForceMode::VelocityChange);
    rb.addRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);  // own x is world -z
    t.engine.frame(0.02);
    EXPECT_NEAR(rb.velocity().x, 5, 1e-4);
    EXPECT_NEAR(rb.velocity().z, 0, 1e-4);
    EXPECT_NEAR(rb.angularVelocity().z, -1, 1e-3);
    EXPECT_NEAR(rb.angularVelocity().x, 0, 1e-3);
    EXPECT_GT(box.transform().position().x, 0.09f);
}

TEST(PhysicsBodies, DragSlowsByItsFactorPerStep) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 0, 0});
    auto& rb = *box.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setDrag(5);
    t.start();
    rb.setVelocity({10, 0, 0});
    t.engine.frame(0.02);
    float h = t.scene->system<PhysicsWorld>().substepLength();
    int n = t.scene->system<PhysicsWorld>().substeps();
    EXPECT_NEAR(rb.velocity().x, 10 * std::pow(1 - h * 5, float(n)), 1e-3);
    t.seconds(3);
    EXPECT_LT(rb.velocity().x, 0.01f);
}

TEST(PhysicsBodies, ExplosionPushesAwayFromItsCentreWithinItsRadius) {
    struct Case {
        Vec3 at;
        bool pushed;
    };
    const Case cases[] = {
        {{3, 0, 0}, true},
        {{-2, 0, 1}, true},
        {{0, 4, 0}, true},
        {{0, 0, 12}, false},  // beyond the radius
    };
    tctest::TestEngine t;
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& o = tctest::dynamicBox(*t.scene, "B" + std::to_string(i), cases[i].at, {0.5f, 0.5f, 0.5f});
        o.getComponent<Rigidbody>()->setUseGravity(false);
        bodies.push_back(o.getComponent<Rigidbody>());
    }
    t.start();
    for (auto* b : bodies) b->addExplosionForce(1000, {0, 0, 0}, 10, 0, ForceMode::Impulse);
    t.engine.frame(0.02);
    float nearSpeed = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Vec3 v = bodies[i]->velocity();
        if (!cases[i].pushed) {
            EXPECT_EQ(v, Vec3(0));
            continue;
        }
        Vec3 away = glm::normalize(cases[i].at);
        EXPECT_GT(glm::dot(glm::normalize(v), away), 0.999f);
        float expected = 1000 * (1 - glm::length(cases[i].at) / 10);
        EXPECT_NEAR(glm::length(v), expected, expected * 1e-3f);
        if (i == 1) nearSpeed = glm::length(v);
    }
    // Nearer bodies are thrown harder.
    EXPECT_GT(nearSpeed, glm::length(bodies[0]->velocity()));
}

TEST(PhysicsBodies, SettingTheTransformMovesTheBodyAndKeepsItsVelocity) {
    tctest::TestEngine t;
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 0, 0});
    auto& rb = *box.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    t.start();
    rb.setVelocity({1, 0, 0});
    t.seconds(0.5);
    box.transform().setPosition({0, 50, 0});
    box.transform().setEulerAngles({0, 45, 0});
    t.engine.frame(0.02);
    EXPECT_NEAR(box.transform().position().y, 50, 1e-4);
    EXPECT_NEAR(box.transform().position().x, 0.02f, 1e-4);
    EXPECT_NEAR(box.transform().eulerAngles().y, 45, 1e-3);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4);
    // And it is really there: a ray from above hits it at its new place.
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 60, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.collider, box.getComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.y, 50.5f, 0.05f);
}

TEST(PhysicsBodies, BodyRestsOnGroundAndMovesWithAParentObject) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& group = t.scene->createObject("Mission");
    group.transform().setPosition({30, 0, 0});
    auto& box = tctest::dynamicBox(*t.scene, "Box", {30, 3, 0}, {1, 1, 1}, 1, &group);
    t.start();
    t.seconds(2);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(box.transform().position().x, 30, 1e-3);
    EXPECT_NEAR(box.transform().localPosition().y, 0.5f, 0.05f);
    // Moving the group carries the body along.
    group.transform().setPosition({35, 0, 2});
    t.seconds(1);
    EXPECT_NEAR(box.transform().position().x, 35, 1e-3);
    EXPECT_NEAR(box.transform().position().z, 2, 0.01);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
}

TEST(PhysicsShapes, EveryShapeRestsOnTheGroundAtItsSize) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> add;
        float restY;  // the object's height at rest on ground at y = 0
    };
    std::vector<Case> cases = {
        {"box", [](SceneObject& o) { o.addComponent<BoxCollider>().size = {2, 0.6f, 2}; }, 0.3f},
        {"sphere", [](SceneObject& o) { o.addComponent<SphereCollider>().radius = 0.7f; }, 0.7f},
        {"capsule lying", [](SceneObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.radius = 0.4f;
             c.height = 3;
             c.direction = 0;
         }, 0.4f},
        {"box with centre", [](SceneObject& o) {
             auto& c = o.addComponent<BoxCollider>();
             c.size = {2, 1, 2};
             c.center = {0, 1, 0};
         }, -0.5f},
        {"scaled box", [](SceneObject& o) {
             o.transform().setLocalScale({2, 2, 2});
             o.addComponent<BoxCollider>().size = {1, 1, 1};
         }, 1.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        tctest::TestEngine t;
        tctest::ground(*t.scene);
        auto& o = t.scene->createObject("Thing");
        o.transform().setPosition({0, 3, 0});
        o.addComponent<Rigidbody>().setMass(10);
        c.add(o);
        t.start();
        t.seconds(3);
        EXPECT_NEAR(o.transform().position().y, c.restY, 0.05f);
    }
}

TEST(PhysicsShapes, EditedAndLateCollidersTakeEffect) {
    tctest::TestEngine t;
    auto& floor = tctest::ground(*t.scene);
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 2, 0}, {1, 1, 1}, 5);
    t.start();
    t.seconds(2);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    // A taller box stands higher.
    box.getComponent<BoxCollider>()->size = {1, 3, 1};
    t.seconds(2);
    EXPECT_NEAR(box.transform().position().y, 1.5f, 0.03f);
    // A collider added to a child of the live body joins it: a ray finds it there and
    // the body carries it.
    auto& arm = t.scene->createObject("Arm", &box);
    arm.transform().setLocalPosition({2, 0, 0});
    auto& armBox = arm.addComponent<BoxCollider>();
    t.seconds(2);
    RaycastHit hit;
    Vec3 armAt = arm.transform().position();
    ASSERT_TRUE(Physics::raycast(armAt + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &armBox);
    EXPECT_EQ(armBox.attachedRigidbody(), box.getComponent<Rigidbody>());
    EXPECT_NEAR(arm.transform().localPosition().x, 2, 1e-5);
    // Moved under another object, the arm leaves the body and stays where it is.
    arm.setParent(nullptr, true);
    Vec3 left = arm.transform().position();
    t.seconds(1);
    EXPECT_EQ(armBox.attachedRigidbody(), nullptr);
    EXPECT_EQ(arm.transform().position(), left);
    ASSERT_TRUE(Physics::raycast(left + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &armBox);
    // Floor raised by its transform: the resting box rises with it.
    floor.transform().setPosition({0, 0.5f, 0});
    t.seconds(2);
    EXPECT_GT(box.transform().position().y, 1.9f);
}

// Shape fields are read again at every step wherever the collider is: a static one,
// a body's trigger, and a body's solid turned into a trigger.
TEST(PhysicsShapes, EditedStaticsAndTriggersOfABodyTakeEffect) {
    tctest::TestEngine t;
    auto& wall = tctest::staticBox(*t.scene, "Wall", {10, 0.5f, 0}, {1, 1, 1});
    auto& car = t.scene->createObject("Car");
    car.transform().setPosition({0, 1, 0});
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& sensor = car.addComponent<BoxCollider>();
    sensor.isTrigger = true;
    auto& log = car.addComponent<tctest::EventLog>();
    auto& bumper = t.scene->createObject("Bumper", &car);
    bumper.transform().setLocalPosition({0, 0, -20});
    auto& bumperBox = bumper.addComponent<BoxCollider>();
    tctest::staticBox(*t.scene, "Post", {4, 1, 0}, {1, 1, 1});
    t.start();
    t.seconds(0.2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({10, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.distance, 9, 1e-3);
    EXPECT_EQ(log.count("enter"), 0);

    wall.getComponent<BoxCollider>()->size = {1, 5, 1};
    sensor.size = {10, 1, 1};
    t.seconds(0.2);
    ASSERT_TRUE(Physics::raycast({10, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.distance, 7, 1e-3);
    ASSERT_GE(log.count("enter"), 1);
    EXPECT_EQ(log.entries.front().other, "Post");

    ASSERT_TRUE(Physics::raycast({0, 10, -20}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, &bumperBox);
    bumperBox.isTrigger = true;
    t.seconds(0.1);
    EXPECT_FALSE(Physics::raycast({0, 10, -20}, {0, -1, 0}, 20));
}

TEST(PhysicsShapes, AColliderMovedFromOneBodyToAnotherJoinsTheNewOne) {
    // Both bodies live and active all along: only the parent tells the world.
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& a = tctest::dynamicBox(*t.scene, "A", {-3, 0.5f, 0}, {1, 1, 1}, 5);
    auto& b = tctest::dynamicBox(*t.scene, "B", {3, 0.5f, 0}, {1, 1, 1}, 5);
    auto& arm = t.scene->createObject("Arm", &a);
    arm.transform().setLocalPosition({0, 1, 0});
    auto& armBox = arm.addComponent<BoxCollider>();
    t.start();
    t.seconds(0.5f);
    ASSERT_EQ(armBox.attachedRigidbody(), a.getComponent<Rigidbody>());
    arm.setParent(&b, false);
    t.seconds(0.5f);
    EXPECT_EQ(armBox.attachedRigidbody(), b.getComponent<Rigidbody>());
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(arm.transform().position() + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &armBox) << "the arm is found where its new body carries it";
}

std::shared_ptr<Mesh> rampMesh() {
    // A 10 x 10 slab rising from y = 0 at z = -5 to y = 2 at z = 5.
    auto m = std::make_shared<Mesh>();
    m->name = "ramp";
    m->vertices = {{{-5, 0, -5}, {0, 1, 0}, {0, 0}}, {{5, 0, -5}, {0, 1, 0}, {1, 0}},
                   {{5, 2, 5}, {0, 1, 0}, {1, 1}},   {{-5, 2, 5}, {0, 1, 0}, {0, 1}}};
    m->submeshes = {{0, 2, 1, 0, 3, 2}};
    return m;
}

// The tree over a mesh collider's triangles, as the world keeps it for the mesh's
// Bullet shape (null when there is none).
const btOptimizedBvh* meshTree(PhysicsWorld& world, const SceneObject& o) {
    btCollisionObjectArray& all = world.dynamics().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        btCollisionShape* shape = all[i]->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE ||
            RecordKind(all[i]->getUserIndex()) != RecordKind::Collider)
            continue;
        if (&static_cast<ColliderRecord*>(all[i]->getUserPointer())->collider->object() == &o)
            return static_cast<btBvhTriangleMeshShape*>(shape)->getOptimizedBvh();
    }
    return nullptr;
}

// Colliders of the same triangles share one tree, in one scene and in the next (a level
// loaded again); a mesh at another scale, or edited in place, gets its own, and every
// one of them is solid where its own triangles are.
TEST(PhysicsShapes, MeshCollidersOfTheSameTrianglesShareATreeAcrossScenes) {
    auto mesh = rampMesh();
    struct Placed {
        const btOptimizedBvh* tree;
        float topAtFarEnd;  // the ramp's surface at z = 4.5
    };
    auto place = [&](float scale, bool twice) {
        tctest::TestEngine t;
        auto& ramp = t.scene->createObject("Ramp");
        ramp.transform().setLocalScale({scale, scale, scale});
        ramp.addComponent<MeshCollider>().mesh = mesh;
        SceneObject* other = nullptr;
        if (twice) {
            other = &t.scene->createObject("Again");
            other->transform().setPosition({40, 0, 0});
            other->addComponent<MeshCollider>().mesh = mesh;
        }
        t.start();
        t.frames(1);
        auto& world = t.scene->system<PhysicsWorld>();
        world.sync();
        const btOptimizedBvh* tree = meshTree(world, ramp);
        if (other) {
            EXPECT_EQ(meshTree(world, *other), tree) << "the same triangles in one scene";
        }
        RaycastHit hit;
        const bool any = Physics::raycast({0, 50, 4.5f * scale}, {0, -1, 0}, 100, hit);
        return Placed{tree, any ? hit.point.y : -1.0f};
    };
    const Placed first = place(1, true);
    ASSERT_NE(first.tree, nullptr);
    EXPECT_NEAR(first.topAtFarEnd, 1.9f, 1e-4);
    const Placed again = place(1, false);
    EXPECT_EQ(again.tree, first.tree) << "a scene loaded again";
    EXPECT_NEAR(again.topAtFarEnd, 1.9f, 1e-4);
    const Placed larger = place(2, false);
    EXPECT_NE(larger.tree, first.tree);
    EXPECT_NEAR(larger.topAtFarEnd, 3.8f, 1e-4);
    // The far edge raised in place: a new scene's collider (its revision count starts
    // again) gets the new triangles, not the old tree.
    mesh->vertices[2].position.y = 4;
    mesh->vertices[3].position.y = 4;
    const Placed edited = place(1, false);
    EXPECT_NE(edited.tree, first.tree);
    EXPECT_NEAR(edited.topAtFarEnd, 3.8f, 1e-4);
}

TEST(PhysicsShapes, MeshAndTerrainAreSolidWhereRaysAndHeightsSayTheyAre) {
    tctest::TestEngine t;
    auto& ramp = t.scene->createObject("Ramp");
    ramp.transform().setPosition({0, 1, 0});
    ramp.addComponent<MeshCollider>().mesh = rampMesh();
    auto& land = t.scene->createObject("Land");
    land.transform().setPosition({50, 0, 0});
    auto& terrain = land.addComponent<TerrainCollider>();
    terrain.samplesX = 3;
    terrain.samplesZ = 3;
    terrain.size = {20, 10, 20};
    terrain.heights = {0, 0.1f, 0.2f, 0.3f, 0.9f, 0.1f, 0, 0.5f, 0.2f};
    auto& ball = t.scene->createObject("Ball");
    ball.transform().setPosition({0, 6, 0});
    ball.addComponent<Rigidbody>();
    ball.addComponent<SphereCollider>().radius = 0.5f;
    ball.getComponent<Rigidbody>()->setKinematic(true);
    t.start();
    t.frames(1);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({2, 20, 2.5f}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.collider, ramp.getComponent<MeshCollider>());
    EXPECT_NEAR(hit.point.y, 1 + 1 + 2.5f * 0.2f, 1e-3);

    // Terrain: the ray and heightAt agree at points on both triangles of a quad.
    for (Vec2 p : {Vec2(42, -8), Vec2(47, -3), Vec2(53, 4), Vec2(58.5f, 9), Vec2(50, 0), Vec2(41, 9)}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        ASSERT_TRUE(Physics::raycast({p.x, 30, p.y}, {0, -1, 0}, 100, hit));
        EXPECT_EQ(hit.collider, &terrain);
        EXPECT_NEAR(hit.point.y, terrain.heightAt(p.x, p.y), 2e-3);
    }
    EXPECT_NEAR(terrain.heightAt(50, 0), 9, 1e-4);
    EXPECT_NEAR(terrain.heightAt(40, -10), 0, 1e-4);
    EXPECT_EQ(terrain.heightAt(80, 0), 0);  // off the grid: the object's height

    // A body falls onto the ramp and comes to rest on it (it slides down).
    auto& rb = *ball.getComponent<Rigidbody>();
    rb.setKinematic(false);
    t.seconds(1.5);
    float z = ball.transform().position().z;
    float surface = 1 + (z + 5) * 0.2f;
    EXPECT_GT(ball.transform().position().y, surface);
    EXPECT_LT(ball.transform().position().y, surface + 0.6f);
}

TEST(PhysicsRaycast, NearestSolidHitIgnoresTriggersAndNamesTheChildCollider) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    tctest::staticBox(*t.scene, "Zone", {0, 5, 0}, {4, 4, 4}, true);
    auto& car = t.scene->createObject("Car");
    car.transform().setPosition({0, 2, 0});
    auto& rb = car.addComponent<Rigidbody>();
    rb.setKinematic(true);
    auto& front = t.scene->createObject("Front", &car);
    front.transform().setLocalPosition({0, 0, 1});
    auto& frontBox = front.addComponent<BoxCollider>();
    auto& back = t.scene->createObject("Back", &car);
    back.transform().setLocalPosition({0, 0, -1});
    auto& backBox = back.addComponent<BoxCollider>();
    t.start();
    struct Case {
        Vec3 from;
        const Collider* expect;
        float distance;
    };
    const Case cases[] = {
        {{0, 10, 1}, &frontBox, 7.5f},
        {{0, 10, -1}, &backBox, 7.5f},
        {{3, 10, 0}, nullptr, 10},  // beside the car: the ground, through the zone
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(c.from, {0, -1, 0}, 50, hit));
        if (c.expect) {
            EXPECT_EQ(hit.collider, c.expect);
        } else {
            EXPECT_EQ(hit.collider->object().name(), "Ground");
        }
        EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        EXPECT_NEAR(hit.normal.y, 1, 1e-4);
    }
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, 1, 0}, 50));
    EXPECT_FALSE(Physics::raycast({0, 10, 1}, {0, -1, 0}, 1));
    EXPECT_FALSE(Physics::raycast({0, 10, 1}, {0, 0, 0}, 50));
}

// Rays cast one after another with no step between (a camera's, a car's) skip the
// walk over every pose when nothing moved; each change made between two rays must
// still be seen by the second.
TEST(PhysicsRaycast, RaysBetweenStepsSeeWhatChangedSinceTheLastRay) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& wall = tctest::staticBox(*t.scene, "Wall", {0, 1, 0}, {1, 2, 1});
    auto& holder = t.scene->createObject("Holder");
    auto& post = tctest::staticBox(*t.scene, "Post", {5, 1, 0}, {1, 2, 1}, false, &holder);
    auto& car = t.scene->createObject("Car");
    car.transform().setPosition({10, 1, 0});
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& roof = car.addComponent<BoxCollider>();
    auto& zoneBox = tctest::staticBox(*t.scene, "Zone", {15, 1, 0}, {1, 2, 1}, true);
    t.start();
    t.seconds(0.1);
    // Height of the top hit straight down at x (0: the ground).
    auto topAt = [](float x) {
        RaycastHit hit;
        return Physics::raycast({x, 20, 0}, {0, -1, 0}, 40, hit) ? 20 - hit.distance : -1.0f;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        float x, top;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 0, 2},
        {"a static collider moved", [&] { wall.transform().setPosition({0, 3, 0}); }, 0, 4},
        {"a static collider's parent moved", [&] { holder.transform().setPosition({0, 1, 0}); }, 5, 3},
        {"a static box made taller", [&] { wall.getComponent<BoxCollider>()->size = {1, 6, 1}; }, 0, 6},
        {"a body moved by its transform", [&] { car.transform().setPosition({10, 4, 0}); }, 10, 4.5f},
        {"a body's box made wider", [&] { roof.size = {1, 3, 1}; }, 10, 5.5f},
        {"a trigger made solid", [&] { zoneBox.getComponent<BoxCollider>()->isTrigger = false; }, 15, 2},
        {"a collider taken off", [&] { post.getComponent<BoxCollider>()->setEnabled(false); }, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)topAt(c.x);  // a ray before the change, as a camera casts several a frame
        c.change();
        EXPECT_NEAR(topAt(c.x), c.top, 1e-3);
        EXPECT_NEAR(topAt(c.x), c.top, 1e-3);  // and again with nothing changed
    }
}

// A batch of rays (a car's wheels) is brought up to date once, and again when a pose
// changed or a collider came or went between two of its rays.
TEST(PhysicsRaycast, ARayBatchSeesPosesAndCollidersChangedBetweenItsRays) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& wall = tctest::staticBox(*t.scene, "Wall", {0, 1, 0}, {1, 2, 1});
    auto& holder = t.scene->createObject("Holder");
    auto& post = tctest::staticBox(*t.scene, "Post", {5, 1, 0}, {1, 2, 1}, false, &holder);
    auto& car = t.scene->createObject("Car");
    car.transform().setPosition({10, 1, 0});
    car.addComponent<Rigidbody>().setKinematic(true);
    car.addComponent<BoxCollider>();
    t.start();
    t.seconds(0.1);
    auto& world = t.scene->system<PhysicsWorld>();
    auto topAt = [](PhysicsWorld::RayBatch& rays, float x) {
        RaycastHit hit;
        return rays.raycast({x, 20, 0}, {0, -1, 0}, 40, &hit) ? 20 - hit.distance : -1.0f;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        float x, top;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 0, 2},
        {"a static collider moved", [&] { wall.transform().setPosition({0, 3, 0}); }, 0, 4},
        {"a static collider's parent moved", [&] { holder.transform().setPosition({0, 1, 0}); }, 5, 3},
        {"a body moved by its transform", [&] { car.transform().setPosition({10, 4, 0}); }, 10, 4.5f},
        {"a collider taken off", [&] { post.getComponent<BoxCollider>()->setEnabled(false); }, 5, 0},
        {"a collider put back", [&] { post.getComponent<BoxCollider>()->setEnabled(true); }, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld::RayBatch rays = world.rayBatch();
        (void)topAt(rays, c.x);  // the batch's first ray
        c.change();
        EXPECT_NEAR(topAt(rays, c.x), c.top, 1e-3);
        EXPECT_NEAR(topAt(rays, c.x), c.top, 1e-3);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({c.x, 20, 0}, {0, -1, 0}, 40, hit));
        EXPECT_NEAR(20 - hit.distance, c.top, 1e-3) << "a single ray after the batch";
    }
    // Batches in turn, as the cars of a step cast theirs: a batch that starts after
    // another one's sync casts on that sync while nothing moved, and a change between
    // two batches is seen by the next one (from where the cases above left the scene).
    const Case between[] = {
        {"nothing changed", [] {}, 0, 4},
        {"a static collider moved", [&] { wall.transform().setPosition({0, 1, 0}); }, 0, 2},
        {"a body moved by its transform", [&] { car.transform().setPosition({10, 1, 0}); }, 10, 1.5f},
        {"a collider taken off", [&] { post.getComponent<BoxCollider>()->setEnabled(false); }, 5, 0},
        {"a collider put back", [&] { post.getComponent<BoxCollider>()->setEnabled(true); }, 5, 3},
    };
    for (const Case& c : between) {
        SCOPED_TRACE(std::string("between two batches: ") + c.what);
        {
            PhysicsWorld::RayBatch first = world.rayBatch();
            (void)topAt(first, c.x);
        }
        c.change();
        PhysicsWorld::RayBatch second = world.rayBatch();
        EXPECT_NEAR(topAt(second, c.x), c.top, 1e-3);
        PhysicsWorld::RayBatch third = world.rayBatch();
        EXPECT_NEAR(topAt(third, c.x), c.top, 1e-3);
    }
}

// A step right after a ray (a car's wheels cast just before the step) finds every
// pose as the ray's sync read it and does not walk them again: the world comes out of
// it exactly as it does from a step with no ray before it, with a kinematic pusher
// moved by its transform every frame and boxes it pushes.
TEST(PhysicsRaycast, AStepRightAfterARayGivesWhatAStepAloneGives) {
    auto run = [](bool rayFirst) {
        tctest::TestEngine t;
        tctest::ground(*t.scene);
        auto& pusher = t.scene->createObject("Pusher");
        pusher.transform().setPosition({-3, 0.6f, 0});
        pusher.addComponent<Rigidbody>().setKinematic(true);
        pusher.addComponent<BoxCollider>().size = {1, 1, 3};
        auto& a = tctest::dynamicBox(*t.scene, "A", {0, 0.5f, 0.4f});
        auto& b = tctest::dynamicBox(*t.scene, "B", {1.2f, 0.5f, -0.3f});
        t.start();
        for (int frame = 0; frame < 90; ++frame) {
            pusher.transform().setPosition({-3 + 0.05f * float(frame), 0.6f, 0});
            if (rayFirst) {
                RaycastHit hit;
                (void)Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit);
            }
            t.engine.frame(1.0 / 60);
        }
        return std::vector<Vec3>{a.transform().position(), b.transform().position(),
                                 Vec3(a.transform().rotation().x, a.transform().rotation().y, a.transform().rotation().z)};
    };
    const std::vector<Vec3> alone = run(false), afterRays = run(true);
    EXPECT_GT(alone[0].x, 0.5f) << "the pusher moved the first box";
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(std::memcmp(&alone[i], &afterRays[i], sizeof(Vec3)), 0)
            << i << ": " << alone[i].x << " " << alone[i].y << " " << alone[i].z << " against " << afterRays[i].x << " "
            << afterRays[i].y << " " << afterRays[i].z;
}

// The first ray after a step sees every body where the step left it: the bodies the
// step moved, and a kinematic body riding on one of them (which the step itself does
// not move: its transform changes with its parent's).
TEST(PhysicsRaycast, RaysRightAfterAStepSeeWhereItLeftEachBody) {
    struct Case {
        const char* what;
        bool riderKinematic;  // the box carried 3 m to the side of the falling crate
    };
    const Case cases[] = {{"a dynamic body alone", false}, {"a kinematic body on a falling one", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tctest::TestEngine t;
        tctest::ground(*t.scene);
        auto& crate = tctest::dynamicBox(*t.scene, "Crate", {0, 10, 0});
        SceneObject* rider = nullptr;
        if (c.riderKinematic) {
            rider = &t.scene->createObject("Rider", &crate);
            rider->transform().setLocalPosition({3, 0, 0});
            rider->addComponent<Rigidbody>().setKinematic(true);
            rider->addComponent<BoxCollider>();
        }
        t.start();
        t.seconds(0.3);
        auto topAt = [](float x) {
            RaycastHit hit;
            return Physics::raycast({x, 20, 0}, {0, -1, 0}, 40, hit) ? 20 - hit.distance : -1.0f;
        };
        auto& world = t.scene->system<PhysicsWorld>();
        for (int frame = 0; frame < 5; ++frame) {
            const uint64_t steps = world.stepCount();
            while (world.stepCount() == steps) t.engine.frame(0.01);
            const float crateTop = crate.transform().position().y + 0.5f;
            ASSERT_GT(crateTop, 2) << "still falling";
            EXPECT_NEAR(topAt(0), crateTop, 1e-3);
            if (rider) {
                EXPECT_NEAR(topAt(3), rider->transform().position().y + 0.5f, 1e-3);
            }
            EXPECT_NEAR(topAt(0), crateTop, 1e-3);  // and again with nothing changed
        }
    }
}

TEST(PhysicsRegistry, FieldsReachTheBody) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("Box");
    Component* rbc = Registry::find("Rigidbody")->factory().release();
    o.addComponent(std::unique_ptr<Component>(rbc));
    auto& rb = static_cast<Rigidbody&>(*rbc);
    auto& box = o.addComponent<BoxCollider>();
    SceneFieldContext ctx;
    ASSERT_TRUE(Registry::setField(rb, "mass", 5, ctx));
    ASSERT_TRUE(Registry::setField(rb, "useGravity", false, ctx));
    ASSERT_TRUE(Registry::setField(rb, "drag", 0.5, ctx));
    ASSERT_TRUE(Registry::setField(box, "size", json::array({2, 2, 2}), ctx));
    EXPECT_THROW(Registry::setField(rb, "mass", "heavy", ctx), FieldError);
    for (const char* type : {"SphereCollider", "CapsuleCollider", "MeshCollider", "TerrainCollider"}) {
        const TypeInfo* info = Registry::find(type);
        ASSERT_NE(info, nullptr) << type;
        EXPECT_NE(info->field("isTrigger"), nullptr) << type;
        EXPECT_NE(info->field("center"), nullptr) << type;
    }
    t.start();
    t.seconds(1);
    EXPECT_EQ(rb.mass(), 5);
    EXPECT_EQ(o.transform().position().y, 0);
    rb.addForce({10, 0, 0}, ForceMode::Impulse);
    t.engine.frame(0.02);
    auto& world = t.scene->system<PhysicsWorld>();
    // 10 / 5, slowed by the drag of 0.5 over the step.
    EXPECT_NEAR(rb.velocity().x, 2 * std::pow(1 - world.substepLength() * 0.5f, float(world.substeps())), 1e-4);
    EXPECT_EQ(Registry::getField(rb, "isKinematic").value(), json(false));
}

// A small world with a stack, a pendulum of pushes and a kinematic mover.
std::vector<float> runScene() {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 12; ++i)
        boxes.push_back(&tctest::dynamicBox(*t.scene, "B" + std::to_string(i),
                                            {float(i % 3) * 0.9f, 0.5f + float(i / 3) * 1.05f, float(i % 2) * 0.2f},
                                            {1, 1, 1}, 1 + float(i)));
    auto& pusher = tctest::dynamicBox(*t.scene, "Pusher", {-6, 0.5f, 0}, {1, 1, 1}, 50);
    pusher.getComponent<Rigidbody>()->setKinematic(true);
    tctest::staticBox(*t.scene, "Zone", {0, 1, 0}, {3, 2, 3}, true);
    t.start();
    std::vector<float> out;
    for (int f = 0; f < 240; ++f) {
        pusher.transform().setPosition({-6 + float(f) * 0.03f, 0.5f, 0});
        if (f == 60) boxes[3]->getComponent<Rigidbody>()->addExplosionForce(400, {0, 0, 0}, 8);
        t.engine.frame(1.0 / 60.0);
    }
    for (auto* b : boxes) {
        Vec3 p = b->transform().position();
        Quat q = b->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsDeterminism, TwoRunsGiveBitIdenticalBodies) {
    std::vector<float> a = runScene();
    std::vector<float> b = runScene();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // Something did happen: the stack was knocked about.
    float moved = 0;
    for (size_t i = 0; i < a.size(); i += 7) moved += std::abs(a[i]);
    EXPECT_GT(moved, 5);
}

}  // namespace
