#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace game {

// Switches the vehicles' head and tail lamps on when the day dims or it rains: the
// lamps' shared materials glow at `headOn` and `tailOn` while the sun is off, low in
// the sky (its forward axis less than `lowSun` below the horizon) or dimmer than
// `dimIntensity`, or while either rain object is active; otherwise they keep the glow
// they had when the scene started.
class VehicleLamps : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> sun;
    tc::Ref<tc::SceneObject> rain;
    tc::Ref<tc::SceneObject> rainCamera;
    std::shared_ptr<tc::Material> headLamp;
    std::shared_ptr<tc::Material> tailLamp;
    tc::Color headOn{1.0f, 0.95f, 0.8f, 1};
    tc::Color tailOn{0.9f, 0.08f, 0.05f, 1};
    float lowSun = 0.3f;
    float dimIntensity = 0.6f;

    void onStart() override;
    void onFrame() override;
    bool lampsOn() const { return on_; }

private:
    bool wanted() const;
    tc::Color headOff_, tailOff_;
    bool on_ = false;
};

}  // namespace game
