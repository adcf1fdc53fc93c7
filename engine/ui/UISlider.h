#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Binding.h"
#include "engine/ui/UiPointerTarget.h"

namespace tc {

class SceneObject;

// A slider between min and max. Setting a different value runs the value-changed
// bindings with the new value. On the canvas a pointer sets the value from where it
// is along the slider's rectangle (left to right) and drags it; the fill and handle
// rectangles, when set, follow the value.
class UISlider : public Component, public UiPointerTarget {
public:
    float minValue = 0, maxValue = 1;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    Ref<SceneObject> fillRect, handleRect;

    float value() const { return value_; }
    void setValue(float v);
    // Sets the value without raising the value-changed bindings (showing a stored value).
    void setValueWithoutNotify(float v);
    float normalizedValue() const;

    bool pointerInteractable() const override { return interactable; }
    void pointerDown(const UiPointer& p) override { pointerDrag(p); }
    void pointerDrag(const UiPointer& p) override;
    void uiInput() override;

private:
    float value_ = 0;
};

}  // namespace tc
