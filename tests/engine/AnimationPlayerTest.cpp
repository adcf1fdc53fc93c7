#include <gtest/gtest.h>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/SceneObject.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The pose the player must show at clip time t for keys 0 -> 1 -> 2 one second apart.
Quat expectedRotation(const AnimClip& c, float t) {
    size_t i = t <= 1 ? 1 : 2;
    float u = t - float(i - 1);
    return glm::slerp(quatFromEuler(c.keys[i - 1].euler), quatFromEuler(c.keys[i].euler), u);
}

void expectSameRotation(const Quat& got, const Quat& want) {
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f) << "got (" << got.w << ", " << got.x << ", " << got.y
                                                            << ", " << got.z << ")";
}

}  // namespace

// The player keeps the rotations of the keys it is between from frame to frame; the
// pose must still follow the keys across key pairs and after a key is edited.
TEST(AnimationPlayer, PoseFollowsTheKeysAcrossPairsAndAfterAKeyIsEdited) {
    tctest::TestEngine t;
    auto& door = t.scene->createObject("Door");
    auto& anim = door.addComponent<AnimationPlayer>();
    anim.clips.push_back({"Swing", {{0, {0, 0, 0}, {0, 0, 0}}, {1, {0, 1, 0}, {0, 90, 0}}, {2, {0, 2, 0}, {30, 180, 0}}}, false});
    t.start();
    ASSERT_TRUE(anim.play("Swing"));
    AnimClip& clip = anim.clips.front();

    struct Step {
        const char* what;
        int frames;
        int editKey;  // -1: none
        Vec3 editEuler;
    };
    const Step steps[] = {
        {"first pair", 30, -1, {}},
        {"first pair, later", 10, -1, {}},
        {"second key edited while in use", 1, 1, {0, -60, 20}},
        {"second pair", 40, -1, {}},
        {"last key edited while in use", 1, 2, {-45, 10, 0}},
        {"first key edited while not in use", 5, 0, {10, 10, 10}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.editKey >= 0) clip.keys[size_t(s.editKey)].euler = s.editEuler;
        t.frames(s.frames);
        ASSERT_TRUE(anim.isPlaying());
        float time = anim.clipTime();
        expectSameRotation(door.transform().localRotation(), expectedRotation(clip, time));
        float y = time <= 1 ? time : 1 + (time - 1);
        EXPECT_NEAR(door.transform().localPosition().y, y, 1e-4f);
    }
}
