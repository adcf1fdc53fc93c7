#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

namespace game {

// Shows the brake lamps (a renderer of their own, beside the tail lamps) while the
// vehicle's CarController on this object brakes: the pedal, the hold of a stopped
// car, or, on a trailer, the brakes of the car towing it.
class BrakeLamps : public tc::Behaviour {
public:
    tc::Ref<tc::MeshRenderer> lamps;
    float threshold = 0.05f;  // share of the full brake that lights them

    void onStart() override;
    void onFrame() override;
    bool lit() const { return lit_; }

private:
    void show(bool on);
    bool lit_ = false;
};

}  // namespace game
