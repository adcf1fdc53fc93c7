/*
 * Checks the handlers that turn an on-screen pedal or steering button when it is pressed and
 * released. The fixture puts a graphic and the component on one canvas, and the tests reach the
 * handlers by name through the registry, through bindings on a UI button and by direct call. Time
 * is stepped by hand, so a turn can be looked at on its way and again after its full second. A
 * finished turn must land on its angle, keep the other axes and leave no tween running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Binding.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIButton.h"
#include "game/vehicles/carcontrolbuttonsanim.h"
#include "packages/tween/Tween.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::carcontrolbuttonsanim;

namespace {

float wrapped(float a) { return wrapAngle(a); }

class DrivingButtons : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* graphic = nullptr;
    carcontrolbuttonsanim* anim = nullptr;
    AudioSource* handbrakeSound = nullptr;
    // Three different non-zero angles, so a handler that turns the wrong axis or resets another
    // one shows up.
    const Vec3 start{10, 20, 30};

    void SetUp() override {
        auto& canvas = t.scene->createObject("Canvas");
        graphic = &t.scene->createObject("Pedal", &canvas);
        graphic->transform().setLocalEulerAngles(start);
        anim = &canvas.addComponent<carcontrolbuttonsanim>();
        handbrakeSound = &t.scene->createObject("HandBrake").addComponent<AudioSource>();
        anim->HandBrakeSound = handbrakeSound;
        t.start();
    }
    Vec3 euler() const { return graphic->transform().localEulerAngles(); }
};

TEST_F(DrivingButtons, EachHandlerTurnsItsAxisOverOneSecond) {
    // When from is set, the value is where the turn begins: allbutton jumps z to 90 and turns back
    // to 30. Otherwise the turn goes from the current angle to the value, as racedown does from 10
    // to 45.
    struct Case {
        const char* handler;
        int axis;
        float value;
        bool from;
    };
    const std::vector<Case> cases = {
        {"racedown", 0, 45, false},       {"raceup", 0, 0, false},        {"breakdown", 0, 30, false},
        {"breakup", 0, 0, false},         {"leftbuttondown", 1, 45, false}, {"leftbuttonup", 1, 0, false},
        {"rightbuttondown", 1, -45, false}, {"rightbuttonup", 1, 0, false}, {"handbrakeup", 2, 0, false},
        {"allbutton", 2, 90, true},
    };
    for (const auto& k : cases) {
        graphic->transform().setLocalEulerAngles(start);
        json path = "Pedal";  // relative to the component's object
        ASSERT_TRUE(Registry::invoke(*anim, k.handler, &path)) << k.handler;
        const float expectedStart = k.from ? k.value : start[k.axis];
        const float expectedEnd = k.from ? start[k.axis] : k.value;
        if (k.from) {
            EXPECT_FLOAT_EQ(euler()[k.axis], wrapped(k.value)) << k.handler << ": set at once";
        }
        t.seconds(0.1);
        // On the way, not there yet.
        float mid = euler()[k.axis];
        float gone = std::abs(mid - wrapped(expectedStart));
        // Angles wrap, so the shorter way round counts: 13 and 315 are 302 apart by subtraction
        // but 58 on the circle.
        gone = std::min(gone, 360 - gone);
        float left = std::abs(mid - wrapped(expectedEnd));
        left = std::min(left, 360 - left);
        // Half a degree is small enough for the shortest turn, 10 to 0, which covers about 1
        // degree in 0.1 s at an even pace.
        EXPECT_GT(gone, 0.5f) << k.handler;
        EXPECT_GT(left, 0.5f) << k.handler;
        t.seconds(0.9);
        t.frames(1);
        Vec3 e = euler();
        EXPECT_NEAR(e[k.axis], wrapped(expectedEnd), 1e-4f) << k.handler;
        for (int other = 0; other < 3; ++other)
            if (other != k.axis) {
                EXPECT_NEAR(e[other], start[other], 1e-4f) << k.handler << " axis " << other;
            }
        // A tween still running here would go on writing to the graphic after the next case resets
        // it.
        EXPECT_EQ(Tween::running(*graphic), 0u) << k.handler;
    }
}

TEST_F(DrivingButtons, HandbrakePressPlaysItsSoundWithoutTurning) {
    json path = "/Canvas/Pedal";
    ASSERT_TRUE(Registry::invoke(*anim, "handbrakedown", &path));
    EXPECT_TRUE(handbrakeSound->isPlaying());
    EXPECT_EQ(Tween::running(*graphic), 0u);
    t.seconds(1.0);
    EXPECT_EQ(euler(), start);
}

TEST_F(DrivingButtons, PressAndReleaseThroughButtonBindings) {
    auto& button = t.scene->createObject("Accelerator").addComponent<UIButton>();
    Binding down{Ref<SceneObject>(t.scene->findByPath("/Canvas")), "carcontrolbuttonsanim", "racedown", json("/Canvas/Pedal")};
    Binding up{Ref<SceneObject>(t.scene->findByPath("/Canvas")), "carcontrolbuttonsanim", "raceup", json("/Canvas/Pedal")};
    button.onPress.push_back(down);
    button.onRelease.push_back(up);
    button.press();
    t.seconds(1.0);
    t.frames(1);
    EXPECT_NEAR(euler().x, 45, 1e-4f);
    button.release();
    t.seconds(0.3);
    // Still above 0 after 0.3 s, so the release turns back gradually instead of snapping.
    EXPECT_GT(euler().x, 0.5f);
    t.seconds(0.7);
    t.frames(1);
    EXPECT_NEAR(euler().x, 0, 1e-4f);
}

TEST_F(DrivingButtons, AReleaseBeforeThePressFinishedTurnsBackFromWhereItIs) {
    anim->racedown(*graphic);
    t.seconds(0.2);
    anim->raceup(*graphic);
    // Counted from the release, so by now the press's own second is over as well and could have
    // left the pedal at 45.
    t.seconds(1.0);
    t.frames(1);
    EXPECT_NEAR(euler().x, 0, 1e-4f);
    EXPECT_EQ(Tween::running(*graphic), 0u);
}

TEST_F(DrivingButtons, AnUnknownGraphicPathIsReportedAsAMissingReference) {
    json path = "/Canvas/NoSuchPedal";
    EXPECT_THROW(Registry::invoke(*anim, "racedown", &path), MissingReference);
}

}  // namespace
