#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace game {

// What the paint components share: once, at start, put the colour of the truck chosen
// in the garage ("TruckSelected") into one slot of this object's renderer.
class TruckPaint : public tc::Behaviour {
public:
    std::vector<std::shared_ptr<tc::Material>> colors;
    std::vector<std::shared_ptr<tc::Material>> mats;

    void onStart() override;
    virtual size_t slot() const = 0;
};

}  // namespace game
