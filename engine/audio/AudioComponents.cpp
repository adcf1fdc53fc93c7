/*
 * Drives sound sources and listeners from the scene's frame. A source keeps its own state and
 * position, advanced in onFrame from unscaled time, so a clip ends on time even with no real
 * device; syncVoice copies volume, pitch and place to a device voice. Listeners enter a per-scene
 * list while active, and the first enabled one places the ear. With no enabled listener in the
 * active scene, sources go on playing at zero gain.
 */
#include <cmath>

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {
namespace {
// Listeners of one scene in order of activation; that order decides which one is heard from.
class AudioListeners : public SceneSystem {
public:
    explicit AudioListeners(Scene&) {}
    std::vector<Ref<AudioListener>> on;
};
}  // namespace

// The device keeps raw pointers to uploaded clips and writes through them on close, so a clip must
// be taken off that list before it dies.
AudioClip::~AudioClip() { AudioDevice::forgetClip(*this); }

AudioSource::~AudioSource() {
    // A voice from an earlier device generation is already void, and its number may now belong to
    // another source.
    if (voice_ && voiceGeneration_ == AudioDevice::generation()) AudioDevice::destroyVoice(voice_);
}

void AudioSource::syncVoice() {
    if (!AudioDevice::isReal()) return;
    // After the device was closed or reopened the old handle means nothing, so it is dropped
    // without being destroyed and a new voice is made.
    if (voiceGeneration_ != AudioDevice::generation()) {
        voice_ = 0;
        voiceGeneration_ = AudioDevice::generation();
    }
    if (!voice_) voice_ = AudioDevice::createVoice();
    AudioDevice::VoiceParams p;
    // The sign of the pitch is ignored, so -1.5 sounds like 1.5, and NaN counts as stopped. The
    // device clamps pitch to at least 0.01, hence the zero gain for a stopped pitch.
    const float pt = std::isnan(pitch) ? 0 : std::fabs(pitch);
    p.gain = pt > 0 ? heardVolume() : 0;  // a stopped pitch stands still, as the position does
    p.pitch = pt;
    p.loop = loop;
    p.spatial = spatial;
    if (spatial) p.position = transform().position();
    AudioDevice::setParams(voice_, p);
}

// A paused source carries on from its position; in the other states, Playing included, the clip
// starts again from 0.
void AudioSource::play() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        syncVoice();
        // While the clip is still being made the voice has nothing to resume; onFrame starts it
        // when the samples are there.
        if (!clipPending_) AudioDevice::resume(voice_);
        return;
    }
    state_ = State::Playing;
    position_ = 0;
    ++starts_;
    syncVoice();
    clipPending_ = voice_ && clip && !AudioDevice::play(voice_, *clip, 0);
}

void AudioSource::pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    AudioDevice::pause(voice_);
}

void AudioSource::stop() {
    state_ = State::Stopped;
    position_ = 0;
    // Without this, a clip finished by the worker later could still be waiting to start.
    clipPending_ = false;
    AudioDevice::stop(voice_);
}

float AudioSource::heardVolume() const { return AudioListener::anyEnabled() ? effectiveVolume() : 0.0f; }

float AudioSource::effectiveVolume() const {
    if (std::isnan(volume) || volume < 0) return 0;
    return volume > 1 ? 1 : volume;
}

void AudioSource::onActivate() {
    // Happens once in the source's life: switching it off and on again does not replay the sound.
    if (playOnStart && !startedOnce_) {
        startedOnce_ = true;
        play();
    }
}

void AudioSource::onDeactivate() {
    // An inactive source falls silent; it starts over when played again.
    if (state_ == State::Playing) stop();
}

void AudioSource::onFrame() {
    if (state_ != State::Playing) return;
    float len = clip ? clip->length : 0;
    float p = std::isnan(pitch) ? 0 : std::fabs(pitch);
    // At pitch 2 a clip of 2 seconds is over after 1 second of real time. The count also runs
    // while the clip is being made.
    position_ += Time::unscaledDeltaTime() * p;
    syncVoice();
    // With no clip or no length there is no end to reach: a one-shot stops at once, a loop stays
    // in the playing state.
    if (len <= 0) {
        if (!loop) stop();
        return;
    }
    if (position_ >= len) {
        if (loop)
            position_ = std::fmod(position_, len);
        else
            stop();
    }
    // A long clip made on a worker joins in where the source has got to by now.
    if (clipPending_ && state_ == State::Playing && clip && clip->ready())
        clipPending_ = voice_ && !AudioDevice::play(voice_, *clip, position_);
}

bool AudioListener::anyEnabled() {
    Scene* s = Scene::active();
    auto* sys = s ? s->findSystem<AudioListeners>() : nullptr;
    if (!sys) return false;
    for (auto& r : sys->on)
        if (AudioListener* l = r.get(); l && l->activeAndEnabled()) return true;
    return false;
}

// A listener switched off and on again goes to the end of the list, behind those that stayed on.
void AudioListener::onActivate() {
    auto& list = scene().system<AudioListeners>().on;
    for (auto& r : list)
        if (r.get() == this) return;
    list.emplace_back(this);
}

// References whose listener is gone are swept out along with this one.
void AudioListener::onDeactivate() {
    auto& list = scene().system<AudioListeners>().on;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<AudioListener>& r) { return !r.get() || r.get() == this; }),
               list.end());
}

void AudioListener::onAfterFrame() {
    // The first listener on in the scene's list is the one heard from.
    auto* sys = scene().findSystem<AudioListeners>();
    if (!sys) return;
    for (auto& r : sys->on)
        if (AudioListener* l = r.get(); l && l->activeAndEnabled()) {
            // Each active listener makes this scan, but only the one that finds itself first moves
            // the device's ear.
            if (l == this)
                AudioDevice::setListener(transform().position(), transform().forward(), transform().up());
            return;
        }
}

namespace {
json stateName(const AudioSource& s) {
    switch (s.state()) {
        case AudioSource::State::Playing: return "playing";
        case AudioSource::State::Paused: return "paused";
        default: return "stopped";
    }
}
}  // namespace

TC_COMPONENT(AudioSource, {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnStart", &AudioSource::playOnStart);
    t.field("spatial", &AudioSource::spatial);
    t.property("state", FieldType::String, stateName);
    t.property("time", FieldType::Float, [](const AudioSource& s) { return json(s.time()); });
    t.method("play", &AudioSource::play);
    t.method("pause", &AudioSource::pause);
    t.method("stop", &AudioSource::stop);
})

TC_COMPONENT(AudioListener, {
    t.enabledProperty();
})

}  // namespace tc
