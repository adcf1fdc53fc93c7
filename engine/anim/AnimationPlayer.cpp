/*
 * Plays keyframed clips onto the component's own transform and lets named parameters start them.
 * play and crossFade set the clip name, clock and fade; onFrame advances the clock, and applyPose
 * samples the keys, blends in the fade and writes the local pose. Key rotations and the arc
 * between two keys are cached, but checked against the Euler angles on use. Animator::setBool
 * turns a changed value into play calls through its links. The Codec specialisations convert keys,
 * clips and links to and from JSON.
 */
#include "engine/anim/AnimationPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {

// The first clip with the name wins. The pointer goes into `clips` and holds only until that
// vector changes, so onFrame looks the clip up again instead of keeping it.
const AnimClip* AnimationPlayer::find(const std::string& name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// The request is counted and the name taken over even when the lookup fails; the player then stops
// and currentClip() gives the missing name. Zeroing the fade makes this a hard cut, and the first
// pose is written here rather than on the next frame.
bool AnimationPlayer::play(const std::string& clip) {
    ++requests_;
    current_ = clip;
    time_ = 0;
    fade_ = fadeTime_ = 0;
    const AnimClip* c = find(clip);
    if (!c) {
        Log::write(describe() + ": no animation clip named " + clip);
        playing_ = false;
        return false;
    }
    playing_ = true;
    applyPose(*c);
    return true;
}

bool AnimationPlayer::crossFade(const std::string& clip, float fade) {
    // Read before play(), which overwrites the transform with the new clip's first pose.
    fromPos_ = transform().localPosition();
    fromRot_ = transform().localRotation();
    bool ok = play(clip);
    // Set after play(), which zeroes the fade. A negative or NaN length becomes 0, a plain cut.
    fade_ = fade > 0 ? fade : 0;
    fadeTime_ = 0;
    if (ok && fade_ > 0) {
        // play() has already moved the object into the new clip, so the old pose is put back for
        // onFrame to blend from; otherwise the first key would flash up.
        transform().setLocalPosition(fromPos_);
        transform().setLocalRotation(fromRot_);
    }
    return ok;
}

void AnimationPlayer::stop() { playing_ = false; }

void AnimationPlayer::onStart() {
    if (!playOnStart.empty()) play(playOnStart);
}

const Quat& AnimationPlayer::KeyRotation::of(const Vec3& e) {
    if (!valid || e != euler) {
        euler = e;
        rotation = quatFromEuler(e);
        valid = true;
    }
    return rotation;
}

// The cache is keyed by the two sets of angles, not by i, so moving to another segment or clip
// refreshes it whenever the angles differ. i must be at least 1 and a valid index into rotations.
Quat AnimationPlayer::Arc::at(std::vector<KeyRotation>& rotations, size_t i, const Vec3& e0, const Vec3& e1, float u) {
    if (!valid || e0 != fromEuler || e1 != toEuler) {
        const Quat& a = rotations[i - 1].of(e0);
        const Quat& b = rotations[i].of(e1);
        fromEuler = e0;
        toEuler = e1;
        from = a;
        end = b;
        float cosTheta = glm::dot(a, b);
        // The short way round.
        if (cosTheta < 0.0f) {
            end = -b;
            cosTheta = -cosTheta;
        }
        // Nearly equal rotations have a sine close to 0, which the division below could not take,
        // so they are mixed component by component.
        linear = cosTheta > 1.0f - glm::epsilon<float>();
        if (!linear) {
            angle = glm::acos(cosTheta);
            sinAngle = glm::sin(angle);
        }
        valid = true;
    }
    const Quat& a = from;
    if (linear) return Quat(glm::mix(a.w, end.w, u), glm::mix(a.x, end.x, u), glm::mix(a.y, end.y, u), glm::mix(a.z, end.z, u));
    // With an angle of 90 degrees and u = 0.5, both ends weigh sin 45 / sin 90, about 0.707, which
    // keeps the result at unit length.
    return (glm::sin((1.0f - u) * angle) * a + glm::sin(u * angle) * end) / sinAngle;
}

// The pose at time t. The rotations of the clip's keys are kept from frame to frame
// (checked against the keys' angles, so edited keys are seen), and so is the arc
// between the two keys in use.
void AnimationPlayer::sample(const AnimClip& c, float t, Vec3& pos, Quat& rot) {
    const auto& k = c.keys;
    // Only a different key count rebuilds the cache. A clip with the same count reuses the slots,
    // and KeyRotation::of replaces those whose angles do not match.
    if (keyRot_.size() != k.size()) keyRot_.assign(k.size(), KeyRotation{});
    // Times up to the first key hold its pose. The keys must not be empty here; applyPose sees to
    // that.
    if (k.size() == 1 || t <= k.front().t) {
        pos = k.front().position;
        rot = keyRot_[0].of(k.front().euler);
        return;
    }
    for (size_t i = 1; i < k.size(); ++i) {
        // The first key at or after t ends the segment, so keys must be in ascending time. Keys at
        // 0, 1 and 3 with t = 2 give i = 2, span 2 and u = 0.5. Two keys at the same time make a
        // jump: the earlier one holds at that exact time, the later one takes over just after it.
        if (t <= k[i].t) {
            float span = k[i].t - k[i - 1].t;
            float u = span > 0 ? (t - k[i - 1].t) / span : 1;
            pos = glm::mix(k[i - 1].position, k[i].position, u);
            rot = arc_.at(keyRot_, i, k[i - 1].euler, k[i].euler, u);
            return;
        }
    }
    pos = k.back().position;
    rot = keyRot_.back().of(k.back().euler);
}

void AnimationPlayer::applyPose(const AnimClip& c) {
    if (c.keys.empty()) return;
    Vec3 pos;
    Quat rot;
    sample(c, time_, pos, rot);
    // The blend starts from the pose crossFade stored, which stays fixed: with a fade of 0.3 and
    // 0.075 elapsed, u is 0.25. Once the fade has run out, the clip's pose is used alone.
    if (fade_ > 0 && fadeTime_ < fade_) {
        float u = fadeTime_ / fade_;
        pos = glm::mix(fromPos_, pos, u);
        rot = glm::slerp(fromRot_, rot, u);
    }
    transform().setLocalPosition(pos);
    transform().setLocalRotation(rot);
}

void AnimationPlayer::onFrame() {
    if (!playing_) return;
    const AnimClip* c = find(current_);
    // If the clip has gone from the list, pose and clock stand still but playing_ stays true, so
    // playback goes on when the name is back.
    if (!c) return;
    float dt = Time::deltaTime();
    time_ += dt;
    fadeTime_ += dt;
    float len = c->length();
    // A loop carries the overshoot over: length 2 and time 2.1 continue at 0.1. A looping clip of
    // length 0 takes the other branch, since fmod by 0 gives NaN; there the clock is pinned to the
    // end and playback stops after this last pose.
    if (time_ >= len) {
        if (c->loop && len > 0)
            time_ = std::fmod(time_, len);
        else {
            time_ = len;
            playing_ = false;
        }
    }
    applyPose(*c);
}

void Animator::setBool(const std::string& n, bool v) {
    auto it = bools.find(n);
    // A name set for the first time counts as changed, even to false, which getBool already
    // reported for it. Setting the same value again plays nothing.
    const bool changed = it == bools.end() || it->second != v;
    bools[n] = v;
    if (!changed) return;
    // Links run in list order, so when two match the same player the later one decides what it
    // plays.
    for (const AnimatorLink& l : links)
        if (l.parameter == n && l.value == v && l.player) l.player->play(l.clip);
}

// A name that was never set reads as false and is not added to the map; the int and float getters
// give 0 the same way.
bool Animator::getBool(const std::string& n) const {
    auto it = bools.find(n);
    return it != bools.end() && it->second;
}
int Animator::getInteger(const std::string& n) const {
    auto it = ints.find(n);
    return it == ints.end() ? 0 : it->second;
}
float Animator::getFloat(const std::string& n) const {
    auto it = floats.find(n);
    return it == floats.end() ? 0.0f : it->second;
}

template <>
struct Codec<AnimKey> {
    static constexpr FieldType kind = FieldType::Other;
    static json get(const AnimKey& k) {
        return {{"t", k.t}, {"position", Codec<Vec3>::get(k.position)}, {"euler", Codec<Vec3>::get(k.euler)}};
    }
    // Unknown names are refused before anything is written. Names left out keep the field's
    // present value, so {"t": 1} moves the key in time and leaves its pose alone.
    static void set(AnimKey& k, const json& j, FieldContext& ctx, SceneObject& from) {
        if (!j.is_object()) throw FieldError("expected a key {\"t\", \"position\", \"euler\"}");
        for (auto& [n, v] : j.items())
            if (n != "t" && n != "position" && n != "euler") throw FieldError("unknown key in an animation key: " + n);
        if (j.contains("t")) Codec<float>::set(k.t, j["t"], ctx, from);
        if (j.contains("position")) Codec<Vec3>::set(k.position, j["position"], ctx, from);
        if (j.contains("euler")) Codec<Vec3>::set(k.euler, j["euler"], ctx, from);
    }
};
template <>
struct Codec<AnimClip> {
    static constexpr FieldType kind = FieldType::Other;
    static json get(const AnimClip& c) {
        return {{"name", c.name}, {"loop", c.loop}, {"keys", Codec<std::vector<AnimKey>>::get(c.keys)}};
    }
    static void set(AnimClip& c, const json& j, FieldContext& ctx, SceneObject& from) {
        if (!j.is_object()) throw FieldError("expected a clip {\"name\", \"keys\"}");
        for (auto& [n, v] : j.items())
            if (n != "name" && n != "loop" && n != "keys") throw FieldError("unknown key in an animation clip: " + n);
        if (j.contains("name")) Codec<std::string>::set(c.name, j["name"], ctx, from);
        if (j.contains("loop")) Codec<bool>::set(c.loop, j["loop"], ctx, from);
        if (j.contains("keys")) Codec<std::vector<AnimKey>>::set(c.keys, j["keys"], ctx, from);
    }
};

TC_COMPONENT(AnimationPlayer, {
    t.field("clips", &AnimationPlayer::clips);
    t.field("playOnStart", &AnimationPlayer::playOnStart);
    t.property("currentClip", FieldType::String, [](const AnimationPlayer& a) { return json(a.currentClip()); });
    t.property("playing", FieldType::Bool, [](const AnimationPlayer& a) { return json(a.isPlaying()); });
    t.property("requests", FieldType::Int, [](const AnimationPlayer& a) { return json(a.requests()); });
})

template <>
struct Codec<AnimatorLink> {
    static constexpr FieldType kind = FieldType::Other;
    static json get(const AnimatorLink& l) {
        return {{"parameter", l.parameter}, {"value", l.value}, {"player", Codec<Ref<AnimationPlayer>>::get(l.player)},
                {"clip", l.clip}};
    }
    static void set(AnimatorLink& l, const json& j, FieldContext& ctx, SceneObject& from) {
        if (!j.is_object()) throw FieldError("expected a link {\"parameter\", \"value\", \"player\", \"clip\"}");
        for (auto& [n, v] : j.items())
            if (n != "parameter" && n != "value" && n != "player" && n != "clip")
                throw FieldError("unknown key in an animator link: " + n);
        if (j.contains("parameter")) Codec<std::string>::set(l.parameter, j["parameter"], ctx, from);
        if (j.contains("value")) Codec<bool>::set(l.value, j["value"], ctx, from);
        if (j.contains("player")) Codec<Ref<AnimationPlayer>>::set(l.player, j["player"], ctx, from);
        if (j.contains("clip")) Codec<std::string>::set(l.clip, j["clip"], ctx, from);
    }
};

TC_COMPONENT(Animator, {
    t.field("links", &Animator::links);
    t.property("parameters", FieldType::Other, [](const Animator& a) {
        // The three maps share one object, and a name used in several is overwritten in this
        // order: an int 2 and a float 2.5 under one name show as 2.5.
        json j = json::object();
        for (auto& [k, v] : a.bools) j[k] = v;
        for (auto& [k, v] : a.ints) j[k] = v;
        for (auto& [k, v] : a.floats) j[k] = v;
        return j;
    });
})

}  // namespace tc
