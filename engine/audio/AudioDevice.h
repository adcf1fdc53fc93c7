#pragma once
// Where audio sources are heard: an OpenAL device when one opens, else a silent
// stand-in. Sources keep their own state and play position either way; the device
// only follows them.
#include <cstdint>

#include "engine/core/Math.h"

namespace tc {

class AudioClip;

class AudioDevice {
public:
    // Opens the default OpenAL device; false (and silent) when none opens.
    static bool open();
    static void close();
    static bool isReal();
    static const char* deviceName();

    // One voice per playing source; 0 is "none" (and all the silent device gives).
    static uint32_t createVoice();
    static void destroyVoice(uint32_t voice);
    // A clip not made yet is made now when it is short (heard at once); a long one is
    // made on a worker and false is returned: play again once clip.ready().
    static bool play(uint32_t voice, AudioClip& clip, float offsetSeconds);
    static constexpr float kMakeAtOnceSeconds = 2.0f;
    static void pause(uint32_t voice);
    static void resume(uint32_t voice);
    static void stop(uint32_t voice);
    struct VoiceParams {
        float gain = 1, pitch = 1;
        bool loop = false, spatial = false;
        Vec3 position{0, 0, 0};
    };
    static void setParams(uint32_t voice, const VoiceParams& p);
    // What the device reports (tests): playing, and seconds into the clip.
    static bool voicePlaying(uint32_t voice);
    static float voiceOffset(uint32_t voice);
    static float voiceGain(uint32_t voice);
    static float voicePitch(uint32_t voice);

    static void setListener(const Vec3& position, const Vec3& forward, const Vec3& up);
    static void releaseBuffer(uint32_t buffer);
    static void forgetClip(AudioClip& clip);  // a clip going away frees its buffer
    // Changes whenever a device opens or closes: a voice made before is void.
    static uint32_t generation();
};

}  // namespace tc
