/*
 * Checks what happens to a character when another body enters its trigger: a character tagged
 * Soldier plays its death clip, sounds its cry, logs a line and is removed after 2.5 s of game
 * time, while other tags are ignored. Most tests build a Character, call the handler directly and
 * then advance the engine. The last one lets a moving jeep cause the hit through physics.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/CivillianHitTriger.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct Character {
    tctest::TestEngine t;
    SceneObject* who = nullptr;
    // Turns false once the object is destroyed. The other members are raw pointers, so read them
    // only while this one still holds.
    Ref<SceneObject> alive;
    game::CivillianHitTriger* hit = nullptr;
    AnimationPlayer* anim = nullptr;
    AudioSource* sound = nullptr;
    Collider* body = nullptr;

    explicit Character(const std::string& tag) {
        who = &t.scene->createObject("Character");
        who->setTag(tag);
        anim = &who->addComponent<AnimationPlayer>();
        anim->clips.push_back({"idle", {{0, {0, 0, 0}, {0, 0, 0}}}, true});
        // The second key sits at 1, so a hit one second after the first finds the clip well under
        // way, which the restart test relies on.
        anim->clips.push_back({"death", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 0, 0}, {-90, 0, 0}}}, false});
        // Counts as the first play request in anim->requests().
        anim->playOnStart = "idle";
        auto& voice = t.scene->createObject("Voice", who);
        sound = &voice.addComponent<AudioSource>();
        hit = &who->addComponent<game::CivillianHitTriger>();
        hit->HitSound = sound;
        auto& car = t.scene->createObject("Car");
        car.setTag("Untagged");  // the hitting body's tag is not looked at
        body = &car.addComponent<BoxCollider>();
        alive = who;
        t.start();
        t.frames(1);
    }
};

TEST(CivillianHitTriger, ASoldierFallsCriesOutAndIsGoneTwoAndAHalfSecondsLater) {
    Character c("Soldier");
    c.hit->onTriggerEnter(*c.body);
    EXPECT_EQ(c.anim->currentClip(), "death");
    EXPECT_TRUE(c.anim->isPlaying());
    EXPECT_EQ(c.sound->starts(), 1);
    EXPECT_TRUE(Log::contains("Death anim play"));

    c.t.seconds(2.4);
    ASSERT_TRUE(c.alive) << "still lying there before 2.5 s";
    // 2.4 s and 0.2 s make 2.6 s, so the two checks enclose the 2.5 s mark with a margin of 0.1 s
    // on either side.
    c.t.seconds(0.2);
    EXPECT_FALSE(c.alive) << "removed after 2.5 s of game time";
}

TEST(CivillianHitTriger, ASecondHitRestartsTheFallAndTheFirstRemovalWins) {
    Character c("Soldier");
    c.hit->onTriggerEnter(*c.body);
    c.t.seconds(1.0);
    // Proves the clip has moved on, otherwise the zero after the second hit would not show a
    // restart.
    ASSERT_GT(c.anim->clipTime(), 0.5f);
    c.hit->onTriggerEnter(*c.body);
    EXPECT_EQ(c.anim->clipTime(), 0.0f) << "the death clip starts over";
    EXPECT_EQ(c.anim->requests(), 3);  // idle on start, then two falls
    EXPECT_EQ(c.sound->starts(), 2);
    // Each hit starts its own wait and leaves the earlier one running: they fall due 2.5 s and 3.5
    // s after the first hit.
    EXPECT_EQ(c.hit->runningRoutines(), 2u);

    c.t.seconds(1.6);  // 2.6 s after the first hit, 1.6 s after the second
    EXPECT_FALSE(c.alive);
}

TEST(CivillianHitTriger, ASoldierKeepsFallingWhileTheGameIsPaused) {
    Character c("Soldier");
    c.hit->onTriggerEnter(*c.body);
    // At this scale five seconds of frames add about 0.00005 s of game time, far short of the 2.5
    // s needed.
    Time::setTimeScale(0.00001f);
    c.t.seconds(5);
    EXPECT_TRUE(c.alive) << "the removal waits for game time, not real time";
    Time::setTimeScale(1);
    c.t.seconds(2.6);
    EXPECT_FALSE(c.alive);
}

TEST(CivillianHitTriger, OnlySoldiersReact) {
    // The lower-case "soldier" shows that the tag comparison is case-sensitive.
    for (const char* tag : {"Untagged", "Player", "soldier", "Civilian"}) {
        SCOPED_TRACE(tag);
        Character c(tag);
        c.hit->onTriggerEnter(*c.body);
        c.hit->onTriggerEnter(*c.body);
        EXPECT_EQ(c.anim->currentClip(), "idle");
        EXPECT_EQ(c.sound->starts(), 0);
        EXPECT_FALSE(Log::contains("Death anim play"));
        c.t.seconds(3);
        EXPECT_TRUE(c.alive);
    }
}

// Through the physics world: a jeep rolling into a soldier's volume.
TEST(CivillianHitTriger, ASoldierStruckThroughThePhysicsWorld) {
    tctest::TestEngine t;
    auto& soldier = t.scene->createObject("Soldier");
    soldier.setTag("Soldier");
    auto& anim = soldier.addComponent<AnimationPlayer>();
    anim.clips.push_back({"death", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 0, 0}, {-90, 0, 0}}}, false});
    auto& volume = soldier.addComponent<CapsuleCollider>();
    // As a trigger the volume does not stop the jeep, and the contact arrives as onTriggerEnter.
    volume.isTrigger = true;
    auto& hit = soldier.addComponent<game::CivillianHitTriger>();
    hit.HitSound = &t.scene->createObject("Voice", &soldier).addComponent<AudioSource>();
    Ref<SceneObject> alive = &soldier;

    auto& jeep = t.scene->createObject("Jeep");
    jeep.transform().setPosition({0, 0, -10});
    auto& rb = jeep.addComponent<Rigidbody>();
    rb.setUseGravity(false);
    jeep.addComponent<BoxCollider>().size = {2, 1.5f, 4};
    t.start();
    t.frames(1);
    // The box is 4 long, so its front starts at z = -8 and reaches the soldier's origin after
    // about 0.8 s. Removal is then due by about 3.3 s, inside the 3.5 s simulated in total.
    rb.setVelocity({0, 0, 10});
    t.seconds(1.0);
    EXPECT_TRUE(Log::contains("Death anim play"));
    EXPECT_EQ(anim.currentClip(), "death");
    t.seconds(2.5);
    EXPECT_FALSE(alive);
}

}  // namespace
