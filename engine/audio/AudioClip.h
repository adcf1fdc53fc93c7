#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "engine/core/Assets.h"

namespace tc {

// Mono 16-bit samples. Clips are loaded from WAV files (WavReader) or synthesized by
// name (kind "sound": "click", "horn", "music_menu" ...).
//
// A synthesized clip is made when first wanted, not when a scene names it: its length
// and rate are right at once, its samples come from prepare() (on this thread) or
// prepareInBackground() (on a worker thread, for long music loops). Only the thread
// that owns the clip (the game's) touches samples; a worker fills a buffer of its own
// that ready() or prepare() moves in.
class AudioClip : public Asset {
public:
    using SampleMaker = std::function<std::vector<int16_t>()>;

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

    // The samples will be made by maker when first wanted (replaces any made before).
    void makeLater(SampleMaker maker);
    // True when samples holds the whole clip: always for a clip filled in directly,
    // and for a deferred one once it has been made (a finished worker's result is
    // taken here).
    bool ready();
    // Makes the samples now, or waits for the worker already making them.
    void prepare();
    // Starts a worker making the samples and returns at once (made here if no thread
    // can be started). Nothing happens when they are made or being made.
    void prepareInBackground();
    bool preparing() const { return pending_.valid(); }

private:
    void take(std::vector<int16_t> made);
    SampleMaker maker_;
    std::future<std::vector<int16_t>> pending_;
};

}  // namespace tc
