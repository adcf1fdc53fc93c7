#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace game {

// Applies one weather preset, drawn at random, when the scene starts.
class WeatherSystem : public tc::Behaviour {
public:
    // Rainy is 3 and Night 2, in this order, as scenes store them.
    enum WeatherType { Sunny = 0, Cloudy = 1, Rainy = 3, Night = 2, ThickClouds = 4 };

    struct Weather {
        WeatherType weatherType = Sunny;
        std::shared_ptr<tc::Material> skybox;
        tc::Color skyGradient{1, 1, 1, 1};
        tc::Color equatorGradient{1, 1, 1, 1};
        tc::Color groundGradient{1, 1, 1, 1};
        // How far the haze starts and where it hides everything, metres; fogEnd 0 keeps
        // the scene's own distances. The haze takes the colour of the preset's sky.
        float fogStart = 0, fogEnd = 0;
    };

    tc::Ref<tc::SceneObject> Rain;
    std::vector<Weather> weathers;

    void onStart() override;
};

}  // namespace game
