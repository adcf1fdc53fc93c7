#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace tc {

// A sound player. play() starts the clip from the beginning, except that a paused
// source continues from where it was paused; stop() ends it; pause() holds it at its
// position. The play position follows real time. Volume and pitch are kept as set;
// what is heard is the volume clamped to 0..1 (NaN counts as 0).
class AudioSource : public Component {
public:
    enum class State { Stopped, Playing, Paused };

    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnStart = false;
    bool spatial = false;  // 3D: attenuated by distance to the listener

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return state_ == State::Playing; }
    State state() const { return state_; }
    float time() const { return position_; }  // seconds into the clip
    float effectiveVolume() const;
    // Counts play() calls that started the clip from its beginning (tests, the dump).
    int starts() const { return starts_; }

    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

private:
    State state_ = State::Stopped;
    float position_ = 0;
    int starts_ = 0;
    bool startedOnce_ = false;
};

// Hears the scene. With every listener off, nothing is heard.
class AudioListener : public Component {
public:
    static bool anyEnabled();  // of the active scene's listeners
};

}  // namespace tc
