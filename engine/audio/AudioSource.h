#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace tc {

// A sound player. play() starts the clip from the beginning, except that a paused
// source continues from where it was paused; stop() ends it; pause() holds it at its
// position. The play position follows real time. Volume and pitch are kept as set;
// what is heard is the volume clamped to 0..1 (NaN counts as 0), and nothing while no
// listener of the scene is on. The audio device follows this state; the silent one
// keeps it alone.
class AudioSource : public Component {
public:
    enum class State { Stopped, Playing, Paused };

    AudioSource() = default;
    ~AudioSource() override;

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
    float heardVolume() const;  // effectiveVolume, or 0 with every listener off
    uint32_t voice() const { return voice_; }  // the device's voice (0 when silent)
    // Counts play() calls that started the clip from its beginning (tests, the dump).
    int starts() const { return starts_; }

    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

private:
    void syncVoice();
    uint32_t voice_ = 0;
    uint32_t voiceGeneration_ = 0;
    State state_ = State::Stopped;
    float position_ = 0;
    int starts_ = 0;
    bool startedOnce_ = false;
    bool clipPending_ = false;  // playing, with the device waiting for the clip's samples
};

// Hears the scene. With every listener off (or none), nothing is heard. The first
// one on places the device's listener.
class AudioListener : public Component {
public:
    static bool anyEnabled();  // of the active scene's listeners
    void onActivate() override;
    void onDeactivate() override;
    void onAfterFrame() override;
};

}  // namespace tc
