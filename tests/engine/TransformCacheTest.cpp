// World poses are kept once made; these check that nothing reads one that a change
// above it should have replaced.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/PhysicsTestScene.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The world matrix made from scratch: the local matrices up the chain, multiplied in
// the same order, so a correct cache matches it to the bit.
Mat4 freshWorld(const Transform& t) {
    const Transform* p = t.parent();
    return p ? freshWorld(*p) * t.localMatrix() : t.localMatrix();
}

Quat freshRotation(const Transform& t) {
    const Transform* p = t.parent();
    return p ? freshRotation(*p) * t.localRotation() : t.localRotation();
}

Vec3 freshPosition(const Transform& t) {
    const Transform* p = t.parent();
    return p ? Vec3(freshWorld(*p) * Vec4(t.localPosition(), 1.0f)) : t.localPosition();
}

// Every world-pose query of t against the fresh figures.
void expectFresh(const Transform& t, const std::string& what) {
    SCOPED_TRACE(what + " on " + t.object().name());
    Mat4 world = freshWorld(t);
    EXPECT_EQ(t.worldMatrix(), world);
    EXPECT_EQ(t.rotation(), freshRotation(t));
    EXPECT_EQ(t.position(), freshPosition(t));
    const Vec3 probe{1.5f, -2.0f, 4.0f};
    EXPECT_EQ(t.transformPoint(probe), Vec3(world * Vec4(probe, 1.0f)));
    EXPECT_EQ(t.inverseTransformPoint(probe), Vec3(glm::inverse(world) * Vec4(probe, 1.0f)));
}

struct Chain {
    Scene scene{"Chain"};
    SceneObject& root = scene.createObject("Root");
    SceneObject& mid = scene.createObject("Mid", &root);
    SceneObject& leaf = scene.createObject("Leaf", &mid);
    Chain() {
        root.transform().setLocalPosition({10, 2, -3});
        root.transform().setLocalEulerAngles({0, 30, 0});
        mid.transform().setLocalPosition({0, 1, 4});
        mid.transform().setLocalEulerAngles({15, 0, 5});
        mid.transform().setLocalScale({2, 2, 2});
        leaf.transform().setLocalPosition({1, 0, 0.5f});
    }
};

TEST(TransformCache, ChangesAboveReachEveryObjectBelowWhateverWasReadBefore) {
    // Each change to the root or the middle object, after the leaf's pose was read
    // one way or another (each read fills a different part of the cache).
    struct Change {
        const char* name;
        std::function<void(Chain&)> apply;
    };
    const std::vector<Change> changes = {
        {"root local position", [](Chain& c) { c.root.transform().setLocalPosition({-4, 0, 7}); }},
        {"root local rotation", [](Chain& c) { c.root.transform().setLocalRotation(quatFromEuler({0, 90, 0})); }},
        {"root local Euler angles", [](Chain& c) { c.root.transform().setLocalEulerAngles({10, 200, 0}); }},
        {"root local scale", [](Chain& c) { c.root.transform().setLocalScale({1, 3, 0.5f}); }},
        {"root translate", [](Chain& c) { c.root.transform().translate({0, 0, 5}); }},
        {"root rotate", [](Chain& c) { c.root.transform().rotate({0, 45, 0}); }},
        {"root rotate around", [](Chain& c) { c.root.transform().rotateAround({0, 0, 0}, {0, 1, 0}, 60); }},
        {"root look at", [](Chain& c) { c.root.transform().lookAt({50, 0, 50}); }},
        {"middle world position", [](Chain& c) { c.mid.transform().setPosition({3, 3, 3}); }},
        {"middle world rotation", [](Chain& c) { c.mid.transform().setRotation(quatFromEuler({0, 0, 90})); }},
        {"middle position and rotation",
         [](Chain& c) { c.mid.transform().setPositionAndRotation({1, 2, 3}, quatFromEuler({30, 0, 0})); }},
        {"middle world Euler angles", [](Chain& c) { c.mid.transform().setEulerAngles({0, 120, 0}); }},
    };
    struct Read {
        const char* name;
        std::function<void(const Transform&)> read;
    };
    const std::vector<Read> reads = {
        {"nothing", [](const Transform&) {}},
        {"matrix", [](const Transform& t) { (void)t.worldMatrix(); }},
        {"rotation", [](const Transform& t) { (void)t.rotation(); }},
        {"position", [](const Transform& t) { (void)t.position(); }},
        {"inverse", [](const Transform& t) { (void)t.inverseTransformPoint({0, 0, 0}); }},
    };
    for (const Read& r : reads) {
        for (const Change& ch : changes) {
            Chain c;
            r.read(c.leaf.transform());
            ch.apply(c);
            std::string what = std::string(ch.name) + " after reading " + r.name;
            expectFresh(c.leaf.transform(), what);
            expectFresh(c.mid.transform(), what);
            // And a second change after everything was read again.
            c.root.transform().setLocalPosition(c.root.transform().localPosition() + Vec3(0, 1, 0));
            expectFresh(c.leaf.transform(), what + ", then the root raised");
        }
    }
}

TEST(TransformCache, SettingAChildsWorldPoseUnderAMovedParentLandsThere) {
    // setPosition works through the parent's inverse, which is kept as well.
    Chain c;
    c.leaf.transform().setPosition({5, 5, 5});
    c.mid.transform().setLocalEulerAngles({0, 90, 0});
    c.leaf.transform().setPosition({1, 2, 3});
    Vec3 p = c.leaf.transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    expectFresh(c.leaf.transform(), "after setting its world position");
}

TEST(TransformCache, ReparentingTakesTheNewParentsPoseAndLeavesTheOldOne) {
    Chain c;
    SceneObject& other = c.scene.createObject("Other");
    other.transform().setLocalPosition({-20, 0, 0});
    other.transform().setLocalEulerAngles({0, -45, 0});
    SceneObject& below = c.scene.createObject("BelowLeaf", &c.leaf);
    below.transform().setLocalPosition({0, 0, 1});
    expectFresh(below.transform(), "before");

    // Local pose kept: the world pose follows the new parent, for the whole subtree.
    c.leaf.setParent(&other, false);
    expectFresh(c.leaf.transform(), "moved under Other");
    expectFresh(below.transform(), "moved under Other");
    // The old parent no longer carries it; the new one does.
    Vec3 before = below.transform().position();
    c.mid.transform().setLocalPosition({100, 100, 100});
    EXPECT_EQ(below.transform().position(), before);
    other.transform().setLocalPosition({-20, 5, 0});
    EXPECT_NEAR(below.transform().position().y, before.y + 5, 1e-4);
    expectFresh(below.transform(), "new parent moved");

    // World position kept (the local scale stays as it was): to the root and back
    // under the middle object.
    Vec3 world = c.leaf.transform().position();
    c.leaf.setParent(nullptr, true);
    expectFresh(below.transform(), "made a root");
    EXPECT_NEAR(glm::distance(c.leaf.transform().position(), world), 0, 1e-3);
    c.leaf.setParent(&c.mid, true);
    expectFresh(below.transform(), "back under the middle object");
    EXPECT_NEAR(glm::distance(c.leaf.transform().position(), world), 0, 1e-3);
    c.root.transform().rotate({0, 90, 0});
    expectFresh(below.transform(), "root turned after the move back");
}

// Reads, in each behaviour hook, where a marker fixed on a falling body is.
class MarkerProbe : public Behaviour {
public:
    Ref<Transform> body, marker;
    std::vector<Vec3> offsets;
    std::vector<float> heights;
    void record() {
        offsets.push_back(marker->position() - body->position());
        heights.push_back(body->position().y);
    }
    void onPhysicsStep() override { record(); }
    void onFrame() override { record(); }
    void onAfterFrame() override { record(); }
};

TEST(TransformCache, ABodyMovedByPhysicsCarriesItsChildrenInTheSameFrame) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& box = tctest::dynamicBox(*t.scene, "Box", {0, 6, 0});
    auto& marker = t.scene->createObject("Marker", &box);
    marker.transform().setLocalPosition({0, 1, 0});
    // A collider on a child of the body: where a ray meets it shows the pose the
    // physics world read for it.
    auto& fin = tctest::staticBox(*t.scene, "Fin", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, false, &box);
    fin.transform().setLocalPosition({0, 0, 2});
    auto& probe = t.scene->createObject("Probe").addComponent<MarkerProbe>();
    probe.body = Ref<Transform>(&box.transform());
    probe.marker = Ref<Transform>(&marker.transform());
    t.start();
    box.getComponent<Rigidbody>()->setVelocity({2, 0, 0});
    for (int i = 0; i < 60; ++i) {
        t.frames(1);
        expectFresh(marker.transform(), "frame " + std::to_string(i));
        expectFresh(fin.transform(), "frame " + std::to_string(i));
    }
    ASSERT_GT(probe.offsets.size(), 100u);
    // It fell and slid, and the marker stayed a metre above it throughout.
    EXPECT_LT(probe.heights.back(), 5.0f);
    EXPECT_GT(box.transform().position().x, 0.5f);
    for (size_t i = 0; i < probe.offsets.size(); ++i) {
        SCOPED_TRACE("reading " + std::to_string(i));
        EXPECT_NEAR(glm::distance(probe.offsets[i], Vec3(0, 1, 0)), 0, 1e-4);
    }
    // The fin's collider is where its transform says.
    Vec3 finAt = fin.transform().position();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(finAt + Vec3(0, 10, 0), {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, fin.getComponent<BoxCollider>());
}

}  // namespace
