#pragma once
#include "engine/core/Math.h"

namespace tc {

// Where a pointer is, for the control that handles it: screen pixels, and the same
// point in the control's own rectangle (canvas units, y up) with that rectangle.
struct UiPointer {
    int id = 0;
    Vec2 screen{0, 0};
    Vec2 local{0, 0};
    Vec2 rectMin{0, 0}, rectMax{0, 0};
};

// A component that takes pointers on the canvas (button, slider, joystick). The canvas
// finds the topmost hit element and hands the pointer to the nearest of these on it
// or above it in the hierarchy; that one keeps the pointer until it is released.
class UiPointerTarget {
public:
    virtual ~UiPointerTarget() = default;
    // A control that is not interactable swallows pointers and does nothing.
    virtual bool pointerInteractable() const { return true; }
    virtual void pointerDown(const UiPointer&) {}
    virtual void pointerDrag(const UiPointer&) {}
    // over: the pointer was still on this control when it was released.
    virtual void pointerUp(const UiPointer&, bool /*over*/) {}
    // Once per frame in the input step, after the pointers (keys, gamepad sticks).
    virtual void uiInput() {}
    // Shift of the drawing (canvas units), e.g. a joystick's knob; hit-testing ignores it.
    virtual Vec2 uiDrawOffset() const { return {0, 0}; }
};

}  // namespace tc
