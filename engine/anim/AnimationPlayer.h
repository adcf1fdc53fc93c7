#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace tc {

// One key of a clip: at time t the object's local pose (position, Euler angles).
struct AnimKey {
    float t = 0;
    Vec3 position{0, 0, 0};
    Vec3 euler{0, 0, 0};
};

// A named clip of local-pose keys, played on the player's own object.
struct AnimClip {
    std::string name;
    std::vector<AnimKey> keys;
    bool loop = false;
    float length() const { return keys.empty() ? 0 : keys.back().t; }
};

// Plays named clips; cross-fade blends from the current pose into the new clip over
// the fade length. Runs on scaled time.
class AnimationPlayer : public Component {
public:
    std::vector<AnimClip> clips;
    static constexpr float kDefaultFade = 0.3f;

    bool play(const std::string& clip);
    bool crossFade(const std::string& clip, float fade = kDefaultFade);
    void stop();
    const std::string& currentClip() const { return current_; }
    bool isPlaying() const { return playing_; }
    float clipTime() const { return time_; }
    // Counts play and cross-fade requests (tests, the dump).
    int requests() const { return requests_; }

    void onStart() override;
    void onFrame() override;

private:
    const AnimClip* find(const std::string& name) const;
    void applyPose(const AnimClip& c);
    void sample(const AnimClip& c, float t, Vec3& pos, Quat& rot);
    // A key's rotation, made again only when the angles differ from the last ones.
    struct KeyRotation {
        Vec3 euler{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        bool valid = false;
        const Quat& of(const Vec3& e);
    };
    // The turn between two keys: the same sums as glm::slerp, with the end rotations,
    // the angle and its sine kept while the two keys' angles stay the same (a looping
    // two-key clip never needs the key rotations again).
    struct Arc {
        Vec3 fromEuler{0, 0, 0}, toEuler{0, 0, 0};
        Quat from{1, 0, 0, 0}, end{1, 0, 0, 0};
        float angle = 0, sinAngle = 0;
        bool linear = true, valid = false;
        Quat at(std::vector<KeyRotation>& rotations, size_t i, const Vec3& e0, const Vec3& e1, float u);
    };
    // What each frame reads first, next to the component's own flags.
    bool playing_ = false;
    float time_ = 0;
    float fade_ = 0, fadeTime_ = 0;
    // One rotation per key of the current clip, kept across loops.
    std::vector<KeyRotation> keyRot_;
    std::string current_;
    Arc arc_;
    Vec3 fromPos_{0, 0, 0};
    Quat fromRot_{1, 0, 0, 0};
    int requests_ = 0;

public:
    // Declared after the fields each frame reads, which come first in memory.
    std::string playOnStart;
};

// What a bool parameter of an animator plays: when `parameter` is set to `value`,
// `player` plays `clip` from its start.
struct AnimatorLink {
    std::string parameter;
    bool value = true;
    Ref<AnimationPlayer> player;
    std::string clip;
};

// Parameters for state machines: bools, ints and floats by name. A bool set to a new
// value plays the clips its links name for that value.
class Animator : public Component {
public:
    std::map<std::string, bool> bools;
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::vector<AnimatorLink> links;
    void setBool(const std::string& n, bool v);
    void setInteger(const std::string& n, int v) { ints[n] = v; }
    void setFloat(const std::string& n, float v) { floats[n] = v; }
    bool getBool(const std::string& n) const;
    int getInteger(const std::string& n) const;
    float getFloat(const std::string& n) const;
};

}  // namespace tc
