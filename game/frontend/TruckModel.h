#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"

namespace game {

// The garage's three trucks are three models: once, at start, put the model of the
// truck chosen in the garage ("TruckSelected", read as the paint components read it)
// on this object's renderer. The models share one material layout, so the paint
// components colour whichever is shown.
class TruckModel : public tc::Behaviour {
public:
    std::vector<std::shared_ptr<tc::Mesh>> meshes;

    void onStart() override;
};

}  // namespace game
