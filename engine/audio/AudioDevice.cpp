/*
 * Wraps one OpenAL device and context, with sources handed out as voices and clip samples uploaded
 * as buffers on first play. open must succeed before anything sounds; without a context the calls
 * do nothing and play reports success, so callers run the same way in silence. A generation number
 * changes on open and close, which lets the holder of a voice notice that its handle is void.
 * Clips with a buffer are tracked so that close can clear their handles and a later play can
 * upload them again.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace tc {
namespace {
// A non-null context is the test for an open device.
struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
    // Raw pointers, not owned: a clip here must still be alive when the device closes, which
    // forgetClip, called from the clip's destructor, ensures.
    std::set<AudioClip*> uploaded;
    uint32_t generation = 1;
};
DeviceState& st() {
    static DeviceState s;
    return s;
}
bool real() { return st().context != nullptr; }

// Gives the clip's buffer, uploading it the first time. 0 means no samples or a failed upload, and
// play then leaves the voice silent. OpenAL copies the samples and wants their size in bytes:
// 22050 samples make 44100.
ALuint bufferFor(AudioClip& clip) {
    if (clip.bufferHandle) return clip.bufferHandle;
    if (clip.samples.empty()) return 0;
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, clip.samples.data(), ALsizei(clip.samples.size() * sizeof(int16_t)),
                 clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        Log::write("could not upload the sound " + clip.name);
        return 0;
    }
    clip.bufferHandle = b;
    st().uploaded.insert(&clip);
    return b;
}
}  // namespace

bool AudioDevice::open() {
    auto& s = st();
    if (s.context) return true;
    s.device = alcOpenDevice(nullptr);
    if (!s.device) {
        Log::write("no audio device: sound is silent");
        return false;
    }
    s.context = alcCreateContext(s.device, nullptr);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s = DeviceState{};
        Log::write("audio device without a context: sound is silent");
        return false;
    }
    const ALCchar* n = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
    s.name = n ? n : "";
    ++s.generation;
    // The distance model belongs to the context, so it is set again with each new one.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

void AudioDevice::close() {
    auto& s = st();
    if (!s.context) return;
    // Buffers are deleted while the context is still current, since OpenAL calls need one; then
    // the context goes, and the device last. The zeroed handles make bufferFor upload again after
    // a reopening.
    for (AudioClip* c : s.uploaded) {
        ALuint b = c->bufferHandle;
        alDeleteBuffers(1, &b);
        c->bufferHandle = 0;
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    // Saved before the reset, which would put the count back to 1. From the start, open gives 2,
    // close 3 and the next open 4, so an old voice does not match.
    const uint32_t next = s.generation + 1;
    s = DeviceState{};
    s.generation = next;  // voices of the closed device are void
}

uint32_t AudioDevice::generation() { return st().generation; }

// Does nothing for a clip that was not uploaded or whose buffer went with a closed device.
void AudioDevice::forgetClip(AudioClip& clip) {
    if (!st().uploaded.erase(&clip)) return;
    releaseBuffer(clip.bufferHandle);
    clip.bufferHandle = 0;
}

bool AudioDevice::isReal() { return real(); }
const char* AudioDevice::deviceName() { return real() ? st().name.c_str() : "silent"; }

// 0 stands for no voice, and the other voice calls accept it and do nothing.
uint32_t AudioDevice::createVoice() {
    if (!real()) return 0;
    ALuint v = 0;
    alGenSources(1, &v);
    return alGetError() == AL_NO_ERROR ? v : 0;
}

void AudioDevice::destroyVoice(uint32_t voice) {
    if (!real() || !voice) return;
    ALuint v = voice;
    alSourceStop(v);
    alDeleteSources(1, &v);
}

// False means only that a worker is still making the samples and the caller should try again
// later. No device, no voice or no samples all give true, as there is nothing to wait for.
bool AudioDevice::play(uint32_t voice, AudioClip& clip, float offsetSeconds) {
    if (!real() || !voice) return true;
    if (!clip.ready()) {
        if (clip.length > kMakeAtOnceSeconds) {
            clip.prepareInBackground();
            // The voice lets go of its former clip, so the old sound is not heard while the new
            // one is being made.
            alSourceStop(voice);
            alSourcei(voice, AL_BUFFER, 0);
            // Asked again because prepareInBackground makes the samples on this thread when no
            // worker can be started.
            if (!clip.ready()) return false;
        } else {
            clip.prepare();
        }
    }
    ALuint b = bufferFor(clip);
    // OpenAL refuses to change the buffer of a source that is playing or paused, so the stop comes
    // first.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, ALint(b));
    if (!b) return true;
    alSourcef(voice, AL_SEC_OFFSET, std::max(0.0f, offsetSeconds));
    alSourcePlay(voice);
    return true;
}

void AudioDevice::pause(uint32_t voice) {
    if (real() && voice) alSourcePause(voice);
}

// Meant for a paused voice, which continues where it was; OpenAL restarts one that is already
// playing.
void AudioDevice::resume(uint32_t voice) {
    if (real() && voice) alSourcePlay(voice);
}

void AudioDevice::stop(uint32_t voice) {
    if (real() && voice) alSourceStop(voice);
}

void AudioDevice::setParams(uint32_t voice, const VoiceParams& p) {
    if (!real() || !voice) return;
    alSourcef(voice, AL_GAIN, p.gain);
    // OpenAL takes pitches above 0 only; a stopped rotor is the source's own business.
    alSourcef(voice, AL_PITCH, std::clamp(p.pitch, 0.01f, 4.0f));
    alSourcei(voice, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // A sound that is not spatial sits at offset 0 from the listener, so it follows the listener
    // and does not fade with distance.
    alSourcei(voice, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
    if (p.spatial)
        alSource3f(voice, AL_POSITION, p.position.x, p.position.y, -p.position.z);
    else
        alSource3f(voice, AL_POSITION, 0, 0, 0);
}

// Paused and stopped voices both give false.
bool AudioDevice::voicePlaying(uint32_t voice) {
    if (!real() || !voice) return false;
    ALint state = 0;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float AudioDevice::voiceOffset(uint32_t voice) {
    if (!real() || !voice) return 0;
    ALfloat t = 0;
    alGetSourcef(voice, AL_SEC_OFFSET, &t);
    return t;
}

float AudioDevice::voiceGain(uint32_t voice) {
    ALfloat g = 0;
    if (real() && voice) alGetSourcef(voice, AL_GAIN, &g);
    return g;
}

float AudioDevice::voicePitch(uint32_t voice) {
    ALfloat p = 0;
    if (real() && voice) alGetSourcef(voice, AL_PITCH, &p);
    return p;
}

void AudioDevice::setListener(const Vec3& position, const Vec3& forward, const Vec3& up) {
    if (!real()) return;
    // The engine's frame is left-handed (z forward); OpenAL's is right-handed.
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    // OpenAL takes the facing direction first, then up. A forward of (0, 0, 1) becomes (0, 0, -1).
    const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

// Frees the buffer only; whoever holds the handle has to clear it, as forgetClip does.
void AudioDevice::releaseBuffer(uint32_t buffer) {
    if (!real() || !buffer) return;
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
}

}  // namespace tc
