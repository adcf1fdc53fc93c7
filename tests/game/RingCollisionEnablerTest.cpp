/*
 * Checks what happens to a checkpoint ring when a collider enters its trigger. The fixture builds
 * an active ring linked to an inactive second one, plus a sound source reached through the static
 * soundManagerGamePlay::instance. Tests call onTriggerEnter directly with a collider from body(),
 * so no physics contact is needed. Marker, sound and next-ring effects are read straight after the
 * call; the ring's removal is read only after a frame has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "game/vehicles/RingCollisionEnabler.h"
#include "packages/minimap/MiniMap.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::RingCollisionEnabler;
using game::soundManagerGamePlay;

namespace {

class Rings : public ::testing::Test {
protected:
    tctest::TestEngine t;
    AudioSource* ringSound = nullptr;
    SceneObject* first = nullptr;
    SceneObject* second = nullptr;

    // Triggers the tests fire by hand work on inactive rings too, so `active` matters only to
    // checks of the active state.
    SceneObject& makeRing(const std::string& name, bool active) {
        auto& ring = t.scene->createObject(name);
        ring.addComponent<BoxCollider>().isTrigger = true;
        ring.addComponent<MapMarker>();
        ring.addComponent<RingCollisionEnabler>();
        ring.setActive(active);
        return ring;
    }
    void SetUp() override {
        auto& audio = t.scene->createObject("SoundManager");
        auto& sm = audio.addComponent<soundManagerGamePlay>();
        ringSound = &t.scene->createObject("RingSound", &audio).addComponent<AudioSource>();
        sm.ringCheckpoint = ringSound;
        first = &makeRing("Ring1", true);
        second = &makeRing("Ring2", false);
        first->getComponent<RingCollisionEnabler>()->nextRing = second;
        t.start();
        // Set after start() so that the tests decide what the static holds, whatever startup did
        // with it; one test clears it again.
        soundManagerGamePlay::instance = &sm;
    }
    // A collider on `leaf`, under a chain of parents with the given tags (root first).
    Collider& body(const std::vector<std::string>& parentTags, const std::string& leafTag) {
        // With no parent tags this stays null and the leaf is its own root. {"Submarine",
        // "Untagged"} gives Part0 > Part1 > Leaf, with Part0 tagged "Submarine".
        SceneObject* parent = nullptr;
        for (size_t i = 0; i < parentTags.size(); ++i) {
            auto& o = t.scene->createObject("Part" + std::to_string(i), parent);
            o.setTag(parentTags[i]);
            parent = &o;
        }
        auto& leaf = t.scene->createObject("Leaf", parent);
        leaf.setTag(leafTag);
        return leaf.addComponent<BoxCollider>();
    }
    // Reads the ring's own marker, so it must be called before the frame that removes the ring.
    bool passed(SceneObject& ring) { return ring.getComponent<MapMarker>()->removed(); }
};

TEST_F(Rings, WhoCountsAsPassingThrough) {
    struct Case {
        std::vector<std::string> parents;
        std::string leaf;
        bool counts;
    };
    const std::vector<Case> cases = {
        {{}, "Player", true},
        {{"Untagged", "Untagged"}, "Player", true},     // "Player" anywhere in a hierarchy
        {{"Submarine"}, "Untagged", true},              // the submarine's root
        {{"Submarine", "Untagged"}, "Untagged", true},
        {{}, "Submarine", true},                        // it is its own root
        {{"Untagged", "Submarine"}, "Untagged", false}, // tagged, but not the root
        {{"Player"}, "Untagged", false},                // only its own tag counts for "Player"
        {{}, "Terren", false},
    };
    for (const auto& k : cases) {
        auto& ring = makeRing("Probe", true);
        ring.getComponent<RingCollisionEnabler>()->onTriggerEnter(body(k.parents, k.leaf));
        EXPECT_EQ(passed(ring), k.counts) << k.leaf << " under " << k.parents.size() << " parents";
        EXPECT_EQ(ring.getComponent<BoxCollider>()->enabled(), !k.counts) << k.leaf;
        // Removal shows up only once a frame has run, so the lookup by path comes after it.
        t.engine.frame(0.02);
        EXPECT_EQ(t.scene->findByPath("/Probe") != nullptr, !k.counts) << k.leaf;
        // A ring that did not count is still in the scene. It has to go before the next case, or
        // "/Probe" could find the old ring instead of the new one.
        if (!k.counts) t.scene->destroy(ring);
        t.engine.frame(0.02);
    }
}

TEST_F(Rings, PassingARingSoundsOpensTheNextAndGoes) {
    first->getComponent<RingCollisionEnabler>()->onTriggerEnter(body({}, "Player"));
    EXPECT_TRUE(ringSound->isPlaying());
    EXPECT_TRUE(second->activeSelf());
    EXPECT_TRUE(passed(*first));
    EXPECT_FALSE(first->getComponent<BoxCollider>()->enabled());
    t.engine.frame(0.02);
    EXPECT_EQ(t.scene->findByPath("/Ring1"), nullptr);
    // Opening the next ring must not mark it as passed as well.
    EXPECT_FALSE(passed(*second));
}

TEST_F(Rings, TheLastRingStillSoundsLeavesTheMapAndGoes) {
    // The second ring has no nextRing, which is what makes it the last one.
    auto* last = second->getComponent<RingCollisionEnabler>();
    last->onTriggerEnter(body({"Submarine"}, "Untagged"));
    EXPECT_EQ(ringSound->starts(), 1);
    EXPECT_TRUE(passed(*second));
    t.engine.frame(0.02);
    EXPECT_EQ(t.scene->findByPath("/Ring2"), nullptr);
}

TEST_F(Rings, WithoutTheAudioManagerTheCourseGoesOnSilently) {
    soundManagerGamePlay::instance = nullptr;
    first->getComponent<RingCollisionEnabler>()->onTriggerEnter(body({}, "Player"));
    EXPECT_FALSE(ringSound->isPlaying());
    EXPECT_TRUE(second->activeSelf());
    EXPECT_TRUE(passed(*first));
    t.engine.frame(0.02);
    EXPECT_EQ(t.scene->findByPath("/Ring1"), nullptr);
}

}  // namespace
