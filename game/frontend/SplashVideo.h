#pragma once
#include <string>

#include "engine/core/Component.h"

namespace game {

// Plays the intro video, then loads the menu.
class SplashVideo : public tc::Behaviour {
public:
    std::string sceneToLoad = "Main_Menu";
    // The intro film, relative to the content folder.
    static constexpr const char* kVideoFile = "video/Brenvik.mp4";

    void onStart() override;
};

}  // namespace game
