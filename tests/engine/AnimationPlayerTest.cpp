#include <gtest/gtest.h>

#include <algorithm>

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

// A looping spin like a wheel's: over several loops, with a key edited on the way,
// a key added and the clip switched, every frame's rotation is to the bit the slerp
// between the two keys made afresh (the player keeps key rotations and the arc
// between them; nothing kept may show).
TEST(AnimationPlayer, KeptRotationsGiveExactlyTheFreshPoseOverLoopsAndEdits) {
    tctest::TestEngine t;
    auto& wheel = t.scene->createObject("Wheel");
    auto& anim = wheel.addComponent<AnimationPlayer>();
    const float q = 0.08f;
    anim.clips.push_back({"spin",
                          {{0, {0, 0, 0}, {0, 0, 90}},
                           {q, {0, 0, 0}, {120, 0, 90}},
                           {2 * q, {0, 0, 0}, {240, 0, 90}},
                           {3 * q, {0, 0, 0}, {360, 0, 90}}},
                          true});
    // Two keys with the same rotation: the straight-line case of the slerp.
    anim.clips.push_back({"still", {{0, {1, 0, 0}, {0, 45, 0}}, {1, {2, 0, 0}, {0, 45, 0}}}, true});
    t.start();
    ASSERT_TRUE(anim.play("spin"));

    auto fresh = [&](const AnimClip& c, float time) {
        const auto& k = c.keys;
        if (time <= k.front().t) return quatFromEuler(k.front().euler);
        for (size_t i = 1; i < k.size(); ++i) {
            if (time <= k[i].t) {
                float span = k[i].t - k[i - 1].t;
                float u = span > 0 ? (time - k[i - 1].t) / span : 1;
                return glm::slerp(quatFromEuler(k[i - 1].euler), quatFromEuler(k[i].euler), u);
            }
        }
        return quatFromEuler(k.back().euler);
    };
    auto check = [&](int frames, const char* what) {
        for (int f = 0; f < frames; ++f) {
            t.frames(1);
            const AnimClip& c = *std::find_if(anim.clips.begin(), anim.clips.end(),
                                              [&](const AnimClip& x) { return x.name == anim.currentClip(); });
            // setLocalRotation normalises; so does the check.
            Quat want = glm::normalize(fresh(c, anim.clipTime()));
            ASSERT_EQ(wheel.transform().localRotation(), want) << what << ", frame " << f << ", time " << anim.clipTime();
        }
    };
    check(60, "three loops");
    anim.clips[0].keys[2].euler = {200, 10, 90};
    check(30, "third key edited");
    anim.clips[0].keys.push_back({4 * q, {0, 0, 0}, {400, 0, 90}});
    check(30, "fifth key added");
    ASSERT_TRUE(anim.play("still"));
    check(20, "switched to a clip with one rotation");
    ASSERT_TRUE(anim.play("spin"));
    check(20, "back to the spin");
}
