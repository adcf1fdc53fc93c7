/*
 * Carries out the behaviour of buttons, sliders, image fills and rectangles, and registers the UI
 * components' fields, properties and methods by name. Pointer, key and direct calls on a button
 * all end in press, release or cancel, which share the pressed_ flag. A slider's pointer input and
 * its registered value both go through setValue, which clamps, compares and then notifies.
 * Rectangles do no layout here; they only tell UiLayout when they become active or inactive.
 */
#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiLayout.h"

namespace tc {

// NaN is the one value unequal to itself and becomes 0; without that first test it would fail both
// comparisons and be stored. 1.7 becomes 1.
void UIImage::setFillAmount(float f) { fill_ = f != f ? 0.0f : (f < 0 ? 0.0f : (f > 1 ? 1.0f : f)); }

void UIButton::press() {
    if (!interactable) return;
    // Set before the bindings run, so a handler that asks for pressed() or lookColor() already
    // sees the button down.
    pressed_ = true;
    invokeBindings(onPress, this, "onPress");
}

void UIButton::release() {
    if (!interactable) {
        // A button disabled while held drops its press without running handlers, so no click from
        // it can follow once it is enabled again.
        pressed_ = false;
        return;
    }
    // Copied and cleared before the handlers, so an onRelease handler that calls release() again
    // cannot cause a second click. onRelease itself runs even when there was no press.
    bool wasPressed = pressed_;
    pressed_ = false;
    invokeBindings(onRelease, this, "onRelease");
    if (wasPressed) invokeBindings(onClick, this, "onClick");
}

void UIButton::cancel() {
    if (!pressed_) return;
    pressed_ = false;
    if (interactable) invokeBindings(onRelease, this, "onRelease");
}

void UIButton::tap() {
    press();
    release();
}

Color UIButton::lookColor() const {
    if (!interactable) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void UIButton::onDeactivate() {
    // A hidden button forgets its press; its handlers are not run.
    pressed_ = false;
    // Left set, a key let go while the button was hidden would run release() at the first uiInput
    // afterwards.
    heldByKey_ = false;
}

void UIButton::pointerUp(const UiPointer&, bool over) {
    // The pointer's release also ends a key's hold, so letting the key go later does not release a
    // second time.
    heldByKey_ = false;
    if (over)
        release();
    else
        cancel();
}

void UIButton::uiInput() {
    if (key.empty() || !interactable) return;
    if (Input::keyDown(key) && !pressed_) {
        press();
        // Copied from pressed_ because an onPress handler may already have released the button,
        // and then the key has nothing left to release.
        heldByKey_ = pressed_;
    } else if (heldByKey_ && !Input::key(key)) {
        heldByKey_ = false;
        release();
    }
}

void UIRect::onActivate() { UiLayout::track(*this, true); }
void UIRect::onDeactivate() { UiLayout::track(*this, false); }

void UISlider::setValueWithoutNotify(float v) {
    if (v < minValue) v = minValue;
    if (v > maxValue) v = maxValue;
    value_ = v;
}

void UISlider::setValue(float v) {
    if (v < minValue) v = minValue;
    if (v > maxValue) v = maxValue;
    // Compared after clamping: on a 0..1 slider, 1.4 followed by 1.8 both become 1 and notify at
    // most once.
    if (v == value_) return;
    value_ = v;
    if (!inLiveScene()) return;  // values written while a scene is built raise nothing
    json arg = v;
    invokeBindings(onValueChanged, this, "onValueChanged", &arg);
}

float UISlider::normalizedValue() const {
    // An empty or inverted range gives 0 instead of a division by zero. 15 in 10..20 gives 0.5.
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void UISlider::pointerDrag(const UiPointer& p) {
    if (!interactable) return;
    const float w = p.rectMax.x - p.rectMin.x;
    if (w <= 0) return;
    // The clamp holds the end value while a drag goes past the edge. On a rectangle from 100 to
    // 300, local x 150 gives t 0.25, which is 2 on a 0..8 slider.
    const float t = std::clamp((p.local.x - p.rectMin.x) / w, 0.0f, 1.0f);
    setValue(minValue + t * (maxValue - minValue));
}

void UISlider::uiInput() {
    // Read from the stored value on each call, so values set without notification show as well.
    const float t = normalizedValue();
    if (auto* f = fillRect.get())
        if (auto* r = f->getComponent<UIRect>()) {
            r->anchorMin.x = 0;
            r->anchorMax.x = t;
        }
    // Both x anchors meet at t, so the handle keeps its own width, while the fill above stretches
    // from 0 to t.
    if (auto* h = handleRect.get())
        if (auto* r = h->getComponent<UIRect>()) r->anchorMin.x = r->anchorMax.x = t;
}

TC_COMPONENT(UIRect, {
    t.field("anchorMin", &UIRect::anchorMin);
    t.field("anchorMax", &UIRect::anchorMax);
    t.field("pivot", &UIRect::pivot);
    t.field("position", &UIRect::position);
    t.field("size", &UIRect::size);
    t.field("rotation", &UIRect::rotation);
    t.enumField("showIn", &UIRect::showIn, {{"Always", 0}, {"Landscape", 1}, {"Portrait", 2}});
    t.field("fitInParent", &UIRect::fitInParent);
    t.field("fitMargin", &UIRect::fitMargin);
    t.field("ignoreFlow", &UIRect::ignoreFlow);
})

TC_COMPONENT(UIPortraitRect, {
    t.field("anchorMin", &UIPortraitRect::anchorMin);
    t.field("anchorMax", &UIPortraitRect::anchorMax);
    t.field("pivot", &UIPortraitRect::pivot);
    t.field("position", &UIPortraitRect::position);
    t.field("size", &UIPortraitRect::size);
})

TC_COMPONENT(UITouchRect, {
    t.field("anchorMin", &UITouchRect::anchorMin);
    t.field("anchorMax", &UITouchRect::anchorMax);
    t.field("pivot", &UITouchRect::pivot);
    t.field("position", &UITouchRect::position);
    t.field("size", &UITouchRect::size);
})

TC_COMPONENT(UIFlow, {
    t.field("cellSize", &UIFlow::cellSize);
    t.field("paddingMin", &UIFlow::paddingMin);
    t.field("paddingMax", &UIFlow::paddingMax);
    t.field("spacing", &UIFlow::spacing);
    t.field("maxColumns", &UIFlow::maxColumns);
    t.field("alignment", &UIFlow::alignment);
    t.field("shrinkToFit", &UIFlow::shrinkToFit);
})

TC_COMPONENT(UIText, {
    t.field("text", &UIText::text);
    t.field("color", &UIText::color);
    t.field("fontSize", &UIText::fontSize);
    t.field("alignment", &UIText::alignment);
    t.field("bold", &UIText::bold);
})

TC_COMPONENT(UIImage, {
    t.field("color", &UIImage::color);
    t.field("texture", &UIImage::texture);
    t.enumField("fillMethod", &UIImage::fillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial", 2}});
    t.field("filled", &UIImage::filled);
    t.field("raycastTarget", &UIImage::raycastTarget);
    t.property("fillAmount", FieldType::Float, [](const UIImage& i) { return json(i.fillAmount()); },
               [](UIImage& i, const json& j) {
                   if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
                   // Goes through the setter, so a loaded amount is held to 0..1 like any other.
                   i.setFillAmount(j.get<float>());
               });
    t.enabledProperty();
})

TC_COMPONENT(UIButton, {
    t.field("interactable", &UIButton::interactable);
    t.field("onPress", &UIButton::onPress);
    t.field("onRelease", &UIButton::onRelease);
    t.field("onClick", &UIButton::onClick);
    t.field("normalColor", &UIButton::normalColor);
    t.field("pressedColor", &UIButton::pressedColor);
    t.field("disabledColor", &UIButton::disabledColor);
    t.field("key", &UIButton::key);
    t.method("press", &UIButton::press);
    t.method("release", &UIButton::release);
    t.method("tap", &UIButton::tap);
    t.method("cancel", &UIButton::cancel);
})

TC_COMPONENT(UISlider, {
    t.field("minValue", &UISlider::minValue);
    t.field("maxValue", &UISlider::maxValue);
    t.field("interactable", &UISlider::interactable);
    t.field("onValueChanged", &UISlider::onValueChanged);
    t.field("fillRect", &UISlider::fillRect);
    t.field("handleRect", &UISlider::handleRect);
    t.property("value", FieldType::Float, [](const UISlider& s) { return json(s.value()); },
               [](UISlider& s, const json& j) {
                   if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
                   // Clamped to the limits as they stand at this moment: 5 written while maxValue
                   // is still 1 is stored as 1.
                   s.setValue(j.get<float>());
               });
})

}  // namespace tc
