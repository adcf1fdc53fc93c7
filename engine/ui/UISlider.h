#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace tc {

// A slider between min and max. Setting a different value runs the value-changed
// bindings with the new value.
class UISlider : public Component {
public:
    float minValue = 0, maxValue = 1;
    bool interactable = true;
    std::vector<Binding> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);

private:
    float value_ = 0;
};

}  // namespace tc
