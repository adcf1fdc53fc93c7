#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace game {

// Makes the chosen levels dim and rainy: no daylight, grey ambient, the rain sky and
// the camera's rain.
class SnowFalling : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> DirectionalLightDay;
    tc::Ref<tc::SceneObject> rainCamera;
    std::shared_ptr<tc::Material> rainSkybox;

    void onStart() override;
};

}  // namespace game
