#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Binding.h"
#include "engine/ui/UiPointerTarget.h"

namespace tc {

// A pressable control. Press and release run their bindings; a release after a press
// on the same button is a click. A button that is not interactable ignores all three.
// On the canvas a pointer presses it; lifting the pointer off the button releases it
// without a click. The image on its object is tinted with the look of its state, and
// a key (an Input key name, e.g. "space") may hold it as a finger would.
class UIButton : public Component, public UiPointerTarget {
public:
    bool interactable = true;
    std::vector<Binding> onPress, onRelease, onClick;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::string key;

    void press();
    void release();  // clicks when it was pressed
    void cancel();   // releases without a click
    void tap();      // press and release
    bool pressed() const { return pressed_; }
    // The tint of the current look.
    Color lookColor() const;

    void onDeactivate() override;

    bool pointerInteractable() const override { return interactable; }
    void pointerDown(const UiPointer&) override { press(); }
    void pointerUp(const UiPointer&, bool over) override;
    void uiInput() override;

private:
    bool pressed_ = false;
    bool heldByKey_ = false;
};

}  // namespace tc
