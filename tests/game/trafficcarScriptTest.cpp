/*
 * Checks that traffic cars wait while something tagged Player is in their trigger volume. The
 * parameterised tests run the same expectations on two behaviours that differ in how many animated
 * parts they drive, and call the trigger methods directly, so no physics is needed. Entering or
 * staying pauses the path follower and stops the parts; leaving resumes both. The last test uses
 * real colliders and bodies to show that moving a truck in and out has the same effect on the
 * follower.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/TrafficMovementHandler.h"
#include "game/world/trafficcarScript.h"
#include "packages/paths/PathFollower.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// One behaviour under test: add puts it on the car and returns it as the shared base, so the tests
// need not know the concrete type.
struct TrafficKind {
    std::string name;
    size_t parts;  // parts the behaviour drives
    std::function<game::TrafficStopper&(SceneObject&)> add;
};
// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// object's raw bytes.
void PrintTo(const TrafficKind& k, std::ostream* os) { *os << k.name; }

// A car on a straight path with ten animated parts under its first child, whatever
// the behaviour drives, so a behaviour that touches too many parts shows.
class TrafficTest : public ::testing::TestWithParam<TrafficKind> {
protected:
    tctest::TestEngine t;
    SceneObject* car = nullptr;
    PathFollower* follower = nullptr;
    game::TrafficStopper* traffic = nullptr;
    std::vector<AnimationPlayer*> parts;
    Collider* player = nullptr;
    Collider* player2 = nullptr;
    Collider* otherCar = nullptr;

    void SetUp() override {
        car = &t.scene->createObject("TrafficCar");
        follower = &car->addComponent<PathFollower>();
        follower->points = {{0, 0, 1000}};
        follower->speed = 10;
        traffic = &GetParam().add(*car);
        auto& body = t.scene->createObject("Body", car);
        for (int i = 0; i < 10; ++i) {
            auto& p = t.scene->createObject("Part" + std::to_string(i), &body);
            auto& anim = p.addComponent<AnimationPlayer>();
            anim.clips.push_back({"spin", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 0, 0}, {360, 0, 0}}}, true});
            anim.playOnStart = "spin";
            parts.push_back(&anim);
        }
        player = &collider("PlayerTruck", "Player");
        player2 = &collider("PlayerTrailer", "Player");
        otherCar = &collider("OtherCar", "Untagged");
        t.start();
        t.frames(1);
    }

    Collider& collider(const std::string& name, const std::string& tag) {
        auto& o = t.scene->createObject(name);
        o.setTag(tag);
        return o.addComponent<BoxCollider>();
    }

    void expectDriving(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(follower->paused());
        for (size_t i = 0; i < GetParam().parts; ++i) EXPECT_TRUE(parts[i]->isPlaying()) << "part " << i;
    }
    void expectStopped(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(follower->paused());
        for (size_t i = 0; i < GetParam().parts; ++i) EXPECT_FALSE(parts[i]->isPlaying()) << "part " << i;
    }
    // Playing is not proof enough, since a part that was stopped and restarted also plays. A
    // request count still at 1, the one from playOnStart, rules that out. For the kind that drives
    // all ten parts the loop has nothing to check.
    void expectOtherPartsUntouched() {
        for (size_t i = GetParam().parts; i < parts.size(); ++i) {
            EXPECT_TRUE(parts[i]->isPlaying()) << "part " << i << " is not one of this behaviour's";
            EXPECT_EQ(parts[i]->requests(), 1) << "part " << i;
        }
    }
};

TEST_P(TrafficTest, PlayerEnteringStopsTheCarAndItsPartsUntilItLeaves) {
    expectDriving("before");
    traffic->onTriggerEnter(*player);
    expectStopped("after enter");
    expectOtherPartsUntouched();

    const Vec3 held = car->transform().position();
    t.frames(30);
    EXPECT_EQ(car->transform().position(), held) << "a paused car stays where it stopped";

    traffic->onTriggerLeave(*player);
    expectDriving("after leave");
    for (size_t i = 0; i < GetParam().parts; ++i) EXPECT_EQ(parts[i]->currentClip(), "spin");
    expectOtherPartsUntouched();
    t.frames(30);
    // Four units are 0.4 s of driving at speed 10, a lower bound rather than the exact distance.
    EXPECT_GT(car->transform().position().z, held.z + 4) << "the car drives on";
}

TEST_P(TrafficTest, StayingPausesEvenWithoutAnEnter) {
    // No enter comes first, so stay must do the stopping by itself.
    traffic->onTriggerStay(*player);
    expectStopped("after stay");
    // A player that stops inside keeps the car waiting.
    for (int i = 0; i < 50; ++i) traffic->onTriggerStay(*player);
    t.frames(10);
    expectStopped("after many stays");
}

TEST_P(TrafficTest, OtherTagsChangeNothing) {
    traffic->onTriggerEnter(*otherCar);
    traffic->onTriggerStay(*otherCar);
    expectDriving("another car inside");

    traffic->onTriggerEnter(*player);
    traffic->onTriggerLeave(*otherCar);
    expectStopped("another car leaving does not release the player's stop");
}

TEST_P(TrafficTest, NoCountOfBodiesIsKept) {
    traffic->onTriggerEnter(*player);
    traffic->onTriggerEnter(*player2);
    traffic->onTriggerLeave(*player);
    // Either player body leaving lets the car go, even with the other still inside; nothing
    // remembers how many came in.
    expectDriving("one of two player bodies left");
    // The gap closes at the next stay call, which stops the car again for whichever Player body it
    // reports.
    traffic->onTriggerStay(*player2);
    expectStopped("the next stay of the remaining body");
}

TEST_P(TrafficTest, PartsAreHandledInIndexOrder) {
    // Part 2 has lost its animation player: the ones before it are reached first.
    auto* holder = car->child(0);
    auto* anim2 = holder->child(2)->getComponent<AnimationPlayer>();
    t.scene->destroy(*anim2);
    t.frames(1);
    EXPECT_THROW(traffic->onTriggerEnter(*player), MissingReference);
    // The follower is paused before the parts are touched, so the car waits even though the call
    // threw.
    EXPECT_TRUE(follower->paused());
    EXPECT_FALSE(parts[0]->isPlaying());
    EXPECT_FALSE(parts[1]->isPlaying());
    // Part 3 is driven by both kinds, so its clip still playing shows that the exception ended the
    // walk at part 2.
    EXPECT_TRUE(parts[3]->isPlaying());
}

// The part counts must match what the behaviours drive: too low and expectOtherPartsUntouched
// fails, too high and expectStopped does. The last lambda makes the kind's name the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TrafficTest,
    ::testing::Values(
        TrafficKind{"trafficcarScript", 4,
                    [](SceneObject& o) -> game::TrafficStopper& { return o.addComponent<game::trafficcarScript>(); }},
        TrafficKind{"TrafficMovementHandler", 10,
                    [](SceneObject& o) -> game::TrafficStopper& {
                        return o.addComponent<game::TrafficMovementHandler>();
                    }}),
    [](const auto& info) { return info.param.name; });

// The same through the physics world: a player's truck driven into a car's trigger
// volume and out again.
TEST(TrafficWithPhysics, ACarWaitsWhileThePlayersTruckIsInItsVolume) {
    tctest::TestEngine t;
    auto& car = t.scene->createObject("TrafficCar");
    auto& follower = car.addComponent<PathFollower>();
    follower.points = {{0, 0, 1000}};
    follower.speed = 2;
    // Kinematic bodies go where their transforms put them, so nothing pushes the car or the truck
    // off course while they overlap.
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& volume = car.addComponent<BoxCollider>();
    volume.isTrigger = true;
    volume.size = {6, 4, 12};
    car.addComponent<game::trafficcarScript>();
    auto& body = t.scene->createObject("Body", &car);
    for (int i = 0; i < 4; ++i) {
        auto& anim = t.scene->createObject("Wheel" + std::to_string(i), &body).addComponent<AnimationPlayer>();
        anim.clips.push_back({"spin", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 0, 0}, {360, 0, 0}}}, true});
        anim.playOnStart = "spin";
    }
    auto& truck = t.scene->createObject("Truck");
    truck.setTag("Player");
    truck.transform().setPosition({40, 0, 0});
    truck.addComponent<Rigidbody>().setKinematic(true);
    truck.addComponent<BoxCollider>().size = {3, 3, 8};
    t.start();
    t.frames(10);
    ASSERT_FALSE(follower.paused());

    // One to the side and two ahead of the car's position, well within a volume 6 wide and 12
    // long.
    truck.transform().setPosition(car.transform().position() + Vec3{1, 0, 2});
    t.frames(5);
    EXPECT_TRUE(follower.paused());
    const Vec3 held = car.transform().position();
    // The truck only sits there, so the pause has to outlast the entry itself.
    t.frames(60);
    EXPECT_TRUE(follower.paused()) << "the truck stays inside";
    EXPECT_EQ(car.transform().position(), held);

    truck.transform().setPosition({40, 0, 0});
    t.frames(5);
    EXPECT_FALSE(follower.paused());
    t.frames(60);
    EXPECT_GT(car.transform().position().z, held.z + 1.5f);
}

}  // namespace
