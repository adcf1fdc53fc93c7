/*
 * Turns the bytes of a RIFF WAVE file into a mono 16-bit clip, and writes such a clip back out.
 * readFile loads the whole file and passes it to readBytes, which walks the chunks, checks the
 * format and only then decodes. Samples pass through sampleAt as floats so that channels of any
 * accepted width can be averaged. A refusal is a null clip, with the reason stored if the caller
 * gave a place for it.
 */
#include "engine/audio/WavReader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tc {
namespace {

// Built byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::shared_ptr<AudioClip> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return nullptr;
}

// One sample as -1..1.
float sampleAt(const uint8_t* p, int bits) {
    switch (bits) {
        // 8-bit WAVE samples are unsigned with silence at 128: 0 gives -1 and 255 about 0.992.
        case 8: return (float(p[0]) - 128.0f) / 128.0f;
        case 16: return float(int16_t(u16(p))) / 32768.0f;
        case 24: {
            // The three bytes fill the top of the word so that the shift back down carries the
            // sign: FF FF FF becomes 0xFFFFFF00, then -1.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            return float(v) / 8388608.0f;
        }
        default: return float(int32_t(u32(p))) / 2147483648.0f;
    }
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

}  // namespace

std::shared_ptr<AudioClip> WavReader::readFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto clip = readBytes(bytes, &why);
    if (!clip) return fail(error, path + ": " + why);
    return clip;
}

std::shared_ptr<AudioClip> WavReader::readBytes(const std::vector<uint8_t>& bytes, std::string* error) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF WAVE file");
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = u32(b + at + 4);
        const size_t body = at + 8;
        // body is at most n here, so the subtraction cannot wrap, whereas body + size could with a
        // 32-bit size_t.
        if (size > n - body) {
            // A cut-off last data chunk still plays as far as it goes.
            if (std::memcmp(b + at, "data", 4) == 0) {
                data = b + body;
                dataSize = n - body;
                break;
            }
            return fail(error, "chunk runs past the end of the file");
        }
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            if (size < 16) return fail(error, "format chunk too short");
            const uint16_t format = u16(b + body);
            channels = u16(b + body + 2);
            rate = u32(b + body + 4);
            bits = u16(b + body + 14);
            // An extensible header holds the real format code at the start of its sub-format
            // field, 24 bytes in; the size test comes before that read.
            const bool extensiblePcm = format == 0xFFFE && size >= 40 && u16(b + body + 24) == 1;
            if (format != 1 && !extensiblePcm) return fail(error, "not PCM samples (format " + std::to_string(format) + ")");
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            data = b + body;
            dataSize = size;
        }
        // Chunks are padded to an even length that size leaves out: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    if (!channels) return fail(error, "no format chunk");
    if (!data) return fail(error, "no data chunk");
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return fail(error, "unsupported sample size " + std::to_string(bits));
    if (channels < 1 || channels > 16) return fail(error, "unsupported channel count " + std::to_string(channels));
    if (rate < 1000 || rate > 384000) return fail(error, "unsupported sample rate " + std::to_string(rate));

    const size_t frameBytes = size_t(channels) * size_t(bits / 8);
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames. The
    // checks above keep frameBytes from being zero.
    const size_t frames = dataSize / frameBytes;
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = int(rate);
    clip->samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += sampleAt(data + f * frameBytes + size_t(c) * (bits / 8), bits);
        float v = std::round(sum / float(channels) * 32768.0f);
        // Clamped before the cast: a full-scale 24-bit sample rounds to 32768, one more than
        // int16_t holds.
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        clip->samples[f] = int16_t(v);
    }
    clip->length = float(frames) / float(rate);
    return clip;
}

std::vector<uint8_t> WavReader::encode(const AudioClip& clip) {
    std::vector<uint8_t> b;
    const uint32_t dataSize = uint32_t(clip.samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8, plus the samples.
    put32(b, 36 + dataSize);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, uint32_t(clip.sampleRate));
    put32(b, uint32_t(clip.sampleRate) * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataSize);
    for (int16_t s : clip.samples) put16(b, uint16_t(s));
    return b;
}

}  // namespace tc
