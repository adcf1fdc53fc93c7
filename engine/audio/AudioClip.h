#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene/Assets.h"

namespace tc {

// Mono 16-bit samples. Clips are loaded from WAV files (WavReader) or synthesized by
// name (kind "sound": "click", "horn", "music_menu" ...).
class AudioClip : public Asset {
public:
    AudioClip() = default;
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    static constexpr const char* kKind = "sound";
    const char* kind() const override { return kKind; }
    int sampleRate = 22050;
    std::vector<int16_t> samples;
    float length = 1.0f;  // seconds; kept even when the samples are not loaded (headless)
    uint32_t bufferHandle = 0;  // owned by the audio backend
};

}  // namespace tc
