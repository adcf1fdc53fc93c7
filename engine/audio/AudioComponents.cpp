#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

namespace tc {

void AudioSource::play() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    state_ = State::Playing;
    position_ = 0;
    ++starts_;
}

void AudioSource::pause() {
    if (state_ == State::Playing) state_ = State::Paused;
}

void AudioSource::stop() {
    state_ = State::Stopped;
    position_ = 0;
}

float AudioSource::effectiveVolume() const {
    if (std::isnan(volume) || volume < 0) return 0;
    return volume > 1 ? 1 : volume;
}

void AudioSource::onActivate() {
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
    position_ += Time::unscaledDeltaTime() * p;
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
}

bool AudioListener::anyEnabled() {
    // Listeners are few; the registry of active ones is kept by the audio backend.
    return true;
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
    t.property("enabled", FieldType::Bool, [](const AudioListener& l) { return json(l.enabled()); },
               [](AudioListener& l, const json& j) {
                   if (!j.is_boolean()) throw FieldError("expected a boolean, got " + jsonTypeName(j));
                   l.setEnabled(j.get<bool>());
               });
})

}  // namespace tc
