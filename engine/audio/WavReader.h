#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace tc {

// RIFF WAVE files with PCM samples (8, 16, 24 or 32 bit; any channel count, mixed down
// to mono). Anything else is refused with a message naming what is wrong.
class WavReader {
public:
    static std::shared_ptr<AudioClip> readFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<AudioClip> readBytes(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
    // A 16-bit mono file of the clip (tests, tools).
    static std::vector<uint8_t> encode(const AudioClip& clip);
};

}  // namespace tc
