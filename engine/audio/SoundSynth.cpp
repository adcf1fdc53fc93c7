#include "engine/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/core/Assets.h"

namespace tc {
namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Triangle, Square, Saw, Bell };

double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A mono float buffer that notes are added into.
struct Mix {
    std::vector<float> buf;
    uint32_t seed = 12345;
    static size_t frames(double seconds) { return size_t(std::lround(seconds * SoundSynth::kSampleRate)); }
    explicit Mix(double seconds) : buf(frames(seconds), 0.0f) {}

    float noise() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    }

    // Loops are made while a scene loads, so the partials come from one sine (and
    // cosine) per sample through the multiple-angle identities rather than one call
    // each, and the triangle is drawn straight from the phase.
    static double wave(Wave w, double phase, double t) {
        switch (w) {
            case Wave::Sine: return std::sin(phase);
            case Wave::Triangle: {
                // 2/pi * asin(sin(phase)): the phase folded into [-pi/2, pi/2].
                double x = phase + kPi / 2;
                x -= 2 * kPi * std::floor(x / (2 * kPi));
                return 2.0 / kPi * (x < kPi ? x - kPi / 2 : 3 * kPi / 2 - x);
            }
            case Wave::Square: {
                const double s = std::sin(phase), s2 = s * s;
                const double s3 = s * (3 - 4 * s2);                 // sin 3x
                const double s5 = s * (5 - 20 * s2 + 16 * s2 * s2);  // sin 5x
                return (s + s3 / 3 + s5 / 5) * 0.8;
            }
            case Wave::Saw: {
                // sin kx = 2 cos x sin (k-1)x - sin (k-2)x
                const double c2 = 2 * std::cos(phase);
                double prev = 0, cur = std::sin(phase), sum = 0;
                for (int k = 1; k <= 6; ++k) {
                    sum += cur / k;
                    const double next = c2 * cur - prev;
                    prev = cur;
                    cur = next;
                }
                return sum * 0.55;
            }
            case Wave::Bell:
                return std::sin(phase) + 0.35 * std::sin(2.76 * phase) * std::exp(-6 * t) +
                       0.2 * std::sin(5.4 * phase) * std::exp(-10 * t);
        }
        return 0;
    }

    // A note with a linear attack, an exponential decay (0: none) and a linear release
    // at its end, so that nothing clicks.
    void note(double start, double dur, double freq, double amp, Wave w, double attack = 0.01,
              double release = 0.05, double decay = 0, double vibrato = 0) {
        const int rate = SoundSynth::kSampleRate;
        const size_t a = size_t(std::max(0.0, start) * rate);
        const size_t b = std::min(buf.size(), size_t((start + dur) * rate));
        double phase = 0;
        for (size_t i = a; i < b; ++i) {
            const double t = double(i - a) / rate;
            double env = attack > 0 ? std::min(1.0, t / attack) : 1.0;
            if (decay > 0) env *= std::exp(-decay * t);
            const double left = dur - t;
            if (release > 0 && left < release) env *= std::max(0.0, left / release);
            const double f = vibrato != 0 ? freq * (1 + vibrato * std::sin(2 * kPi * 5.5 * t)) : freq;
            phase += 2 * kPi * f / rate;
            buf[i] += float(amp * env * wave(w, phase, t));
        }
    }

    // A drum: a sine that falls in pitch, with some noise.
    void drum(double start, double dur, double f0, double f1, double amp, double noiseAmp, double decay) {
        const int rate = SoundSynth::kSampleRate;
        const size_t a = size_t(start * rate), b = std::min(buf.size(), size_t((start + dur) * rate));
        double phase = 0;
        float last = 0;
        for (size_t i = a; i < b; ++i) {
            const double t = double(i - a) / rate;
            const double f = f1 + (f0 - f1) * std::exp(-t * 30);
            phase += 2 * kPi * f / rate;
            const double env = std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.01) * std::min(1.0, t / 0.002);
            const float n = noise();
            const float hp = n - last;  // high-passed noise
            last = n;
            buf[i] += float(env * (amp * std::sin(phase) + noiseAmp * hp));
        }
    }

    // The mix scaled so that its loudest sample is peak of full scale.
    std::vector<int16_t> finish(double peak) const {
        float m = 0;
        for (float v : buf) m = std::max(m, std::fabs(v));
        const float g = m > 0 ? float(peak) / m : 0;
        std::vector<int16_t> out(buf.size());
        for (size_t i = 0; i < buf.size(); ++i) out[i] = int16_t(std::lround(buf[i] * g * 32767.0f));
        return out;
    }
};

// Chords as MIDI notes (root position triads) for the loops.
using Chord = std::vector<int>;

// The three loops are four bars of four beats.
constexpr double kMenuBeat = 0.6, kSelectionBeat = 0.5, kGameplayBeat = 60.0 / 128.0;

void musicMenu(Mix& m) {
    // Calm: pad chords, a bell melody and a soft bass; 100 beats a minute, four bars.
    const double beat = kMenuBeat;
    const Chord chords[4] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};  // C G Am F
    for (int bar = 0; bar < 4; ++bar) {
        const double t = bar * 4 * beat;
        for (int n : chords[bar]) m.note(t, 4 * beat, midi(n), 0.12, Wave::Triangle, 0.4, 0.5);
        m.note(t, 2 * beat, midi(chords[bar][0] - 24), 0.25, Wave::Sine, 0.02, 0.2);
        m.note(t + 2 * beat, 2 * beat, midi(chords[bar][2] - 24), 0.2, Wave::Sine, 0.02, 0.2);
    }
    const int melody[16] = {76, 74, 72, 74, 74, 71, 67, 71, 72, 76, 79, 76, 77, 76, 72, 69};
    for (int i = 0; i < 16; ++i) m.note(i * beat, beat * 0.95, midi(melody[i]), 0.18, Wave::Bell, 0.005, 0.1, 2.5);
}

void musicSelection(Mix& m) {
    // Light: plucked arpeggios over a walking bass, a shaker; 120 beats a minute.
    const double beat = kSelectionBeat;
    const Chord chords[4] = {{65, 69, 72}, {67, 71, 74}, {64, 67, 71}, {69, 72, 76}};  // F G Em Am
    for (int bar = 0; bar < 4; ++bar) {
        const double t = bar * 4 * beat;
        const Chord& c = chords[bar];
        const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int k = 0; k < 8; ++k)
            m.note(t + k * beat / 2, beat / 2, midi(c[order[k]] + (k >= 4 ? 12 : 0)), 0.14, Wave::Square, 0.003, 0.05, 6);
        for (int k = 0; k < 4; ++k) m.note(t + k * beat, beat * 0.9, midi(c[0] - 24 + (k == 2 ? 7 : 0)), 0.28, Wave::Triangle, 0.01, 0.08);
        for (int k = 0; k < 8; ++k) m.drum(t + k * beat / 2, 0.05, 8000, 8000, 0.0, k % 2 ? 0.05 : 0.08, 60);
    }
}

void musicGameplay(Mix& m) {
    // Driving: kick and snare, an eighth-note bass, a bright lead; 128 beats a minute.
    const double beat = kGameplayBeat;
    const Chord chords[4] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};  // Am F C G
    const int lead[16] = {76, 72, 69, 72, 77, 72, 69, 72, 76, 79, 76, 72, 74, 71, 67, 71};
    for (int bar = 0; bar < 4; ++bar) {
        const double t = bar * 4 * beat;
        const Chord& c = chords[bar];
        for (int k = 0; k < 8; ++k)
            m.note(t + k * beat / 2, beat / 2 * 0.9, midi(c[0] - 24 + (k % 2 ? 12 : 0)), 0.22, Wave::Saw, 0.005, 0.04, 3);
        for (int n : c) m.note(t, 4 * beat, midi(n), 0.05, Wave::Triangle, 0.1, 0.3);
        for (int k = 0; k < 4; ++k) {
            if (k % 2 == 0)
                m.drum(t + k * beat, 0.25, 150, 45, 0.6, 0.02, 12);
            else
                m.drum(t + k * beat, 0.18, 220, 180, 0.15, 0.35, 22);
            m.drum(t + k * beat + beat / 2, 0.04, 9000, 9000, 0, 0.08, 80);
        }
    }
    for (int i = 0; i < 16; ++i) m.note(i * beat, beat * 0.8, midi(lead[i]), 0.12, Wave::Square, 0.005, 0.06, 3);
}

// A sound: its length, its loudest sample (of full scale) and what is mixed into it.
struct Recipe {
    double seconds;
    double peak;
    void (*fill)(Mix&);

    std::vector<int16_t> samples() const {
        Mix m(seconds);
        fill(m);
        return m.finish(peak);
    }
};

const std::map<std::string, Recipe>& recipes() {
    static const std::map<std::string, Recipe> r = {
        {"click",
         {0.06, 0.7, [](Mix& m) {
             m.note(0, 0.06, 1600, 0.6, Wave::Sine, 0.001, 0.02, 70);
             m.drum(0, 0.006, 5000, 5000, 0, 0.4, 200);
         }}},
        {"horn",
         {0.9, 0.85, [](Mix& m) {
             m.note(0, 0.9, 233.1, 0.5, Wave::Saw, 0.02, 0.1, 0, 0.003);
             m.note(0, 0.9, 293.7, 0.4, Wave::Saw, 0.02, 0.1, 0, 0.003);
         }}},
        {"engine_hum",
         {1.0, 0.7, [](Mix& m) {
             // Whole cycles of every partial in one second: it loops without a seam. It
             // is made when a vehicle first starts, so the partials come from one sine
             // and cosine per sample (sin kx = 2 cos x sin (k-1)x - sin (k-2)x).
             for (size_t i = 0; i < m.buf.size(); ++i) {
                 const double t = double(i) / SoundSynth::kSampleRate;
                 const double chug = 0.75 + 0.25 * std::sin(2 * kPi * 25 * t);
                 const double x = 2 * kPi * 50 * t, c2 = 2 * std::cos(x);
                 double prev = 0, cur = std::sin(x), s = 0;
                 for (int k = 1; k <= 8; ++k) {
                     s += cur / (k * 0.8);
                     const double next = c2 * cur - prev;
                     prev = cur;
                     cur = next;
                 }
                 m.buf[i] = float(s * chug);
             }
         }}},
        {"tyre_squeal",
         {1.0, 0.6, [](Mix& m) {
             // A rubber squeal: a high note that warbles, whole cycles in the second so it
             // loops without a seam.
             for (size_t i = 0; i < m.buf.size(); ++i) {
                 const double t = double(i) / SoundSynth::kSampleRate;
                 const double wobble = 6 * std::sin(2 * kPi * 7 * t);
                 m.buf[i] = float(0.6 * std::sin(2 * kPi * 1180 * t + wobble) + 0.3 * std::sin(2 * kPi * 1770 * t + 1.5 * wobble) +
                                  0.1 * std::sin(2 * kPi * 2950 * t));
             }
         }}},
        {"heli_rotor",
         {1.0, 0.75, [](Mix& m) {
             for (int k = 0; k < 10; ++k) m.drum(k * 0.1, 0.1, 90, 60, 0.7, 0.5, 35);
             for (size_t i = 0; i < m.buf.size(); ++i)
                 m.buf[i] += float(0.12 * std::sin(2 * kPi * 140 * double(i) / SoundSynth::kSampleRate));
         }}},
        {"cue_complete",
         {1.4, 0.85, [](Mix& m) {
             const int notes[4] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i) m.note(i * 0.12, 1.4 - i * 0.12, midi(notes[i]), 0.3, Wave::Bell, 0.004, 0.3, 2.2);
         }}},
        {"cue_fail",
         {1.3, 0.85, [](Mix& m) {
             const int notes[3] = {67, 66, 65};
             for (int i = 0; i < 3; ++i) m.note(i * 0.25, 0.24, midi(notes[i]), 0.35, Wave::Triangle, 0.01, 0.06);
             m.note(0.75, 0.55, midi(64), 0.35, Wave::Triangle, 0.01, 0.3, 0, 0.012);
         }}},
        {"ring",
         {0.6, 0.8, [](Mix& m) {
             m.note(0, 0.6, midi(88), 0.4, Wave::Bell, 0.002, 0.15, 5);
             m.note(0.06, 0.54, midi(95), 0.25, Wave::Bell, 0.002, 0.15, 6);
         }}},
        {"dialog",
         {0.3, 0.7, [](Mix& m) {
             m.note(0, 0.1, midi(79), 0.3, Wave::Square, 0.003, 0.03, 12);
             m.note(0.08, 0.22, midi(84), 0.3, Wave::Square, 0.003, 0.08, 9);
         }}},
        {"handbrake",
         {0.6, 0.7, [](Mix& m) {
             // The air brake: a short hiss that dies away.
             m.drum(0, 0.6, 5000, 3500, 0.0, 0.45, 5);
         }}},
        {"hit",
         {0.3, 0.8, [](Mix& m) {
             // A dull knock, for something struck by a vehicle.
             m.drum(0, 0.3, 140, 55, 0.7, 0.25, 14);
         }}},
        {"music_menu", {16 * kMenuBeat, 0.8, musicMenu}},
        {"music_selection", {16 * kSelectionBeat, 0.8, musicSelection}},
        {"music_gameplay", {16 * kGameplayBeat, 0.8, musicGameplay}},
    };
    return r;
}

std::string& soundFolder() {
    static std::string f;
    return f;
}

const bool installed = [] {
    Assets::addMaker(AudioClip::kKind, [](const std::string& name) -> std::shared_ptr<Asset> { return SoundSynth::make(name); });
    return true;
}();

}  // namespace

std::shared_ptr<AudioClip> SoundSynth::make(const std::string& name) {
    auto it = recipes().find(name);
    if (it != recipes().end()) {
        // Only the length now; the samples when the clip is first played (prepare()).
        const Recipe* r = &it->second;
        auto clip = std::make_shared<AudioClip>();
        clip->sampleRate = kSampleRate;
        clip->length = float(Mix::frames(r->seconds)) / float(kSampleRate);
        clip->makeLater([r] { return r->samples(); });
        return clip;
    }
    const std::string ext = ".wav";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
        !soundFolder().empty() && name.find("..") == std::string::npos) {
        std::string error;
        auto clip = WavReader::readFile(soundFolder() + "/" + name, &error);
        if (!clip) Log::write("sound " + name + ": " + error);
        return clip;
    }
    return nullptr;
}

std::vector<std::string> SoundSynth::names() {
    std::vector<std::string> out;
    for (auto& [n, r] : recipes()) out.push_back(n);
    return out;
}

void SoundSynth::setSoundFolder(const std::string& folder) { soundFolder() = folder; }

}  // namespace tc
