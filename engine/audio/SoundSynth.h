#pragma once
// The game's sounds made in code, by name: cues, engine loops and three short music
// loops. Installed as the maker of the "sound" assets, so a scene that names
// "music_menu" gets it without a file.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace tc {

class SoundSynth {
public:
    static constexpr int kSampleRate = 22050;
    // nullptr: unknown name. A synthesized clip comes with its length; its samples are
    // made when it is first played (AudioClip::prepare), so naming one costs nothing.
    static std::shared_ptr<AudioClip> make(const std::string& name);
    static std::vector<std::string> names();
    // Also reads "<name>.wav" files from this folder for names ending in ".wav".
    static void setSoundFolder(const std::string& folder);
};

}  // namespace tc
