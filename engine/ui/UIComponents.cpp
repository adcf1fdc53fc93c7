#include "engine/scene/Registry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

namespace tc {

void UIImage::setFillAmount(float f) { fill_ = f != f ? 0.0f : (f < 0 ? 0.0f : (f > 1 ? 1.0f : f)); }

void UIButton::press() {
    if (!interactable) return;
    pressed_ = true;
    invokeBindings(onPress, this, "onPress");
}

void UIButton::release() {
    if (!interactable) {
        pressed_ = false;
        return;
    }
    bool wasPressed = pressed_;
    pressed_ = false;
    invokeBindings(onRelease, this, "onRelease");
    if (wasPressed) invokeBindings(onClick, this, "onClick");
}

void UIButton::tap() {
    press();
    release();
}

void UISlider::setValue(float v) {
    if (v < minValue) v = minValue;
    if (v > maxValue) v = maxValue;
    if (v == value_) return;
    value_ = v;
    if (!inLiveScene()) return;  // values written while a scene is built raise nothing
    json arg = v;
    invokeBindings(onValueChanged, this, "onValueChanged", &arg);
}

TC_COMPONENT(UIRect, {
    t.field("anchorMin", &UIRect::anchorMin);
    t.field("anchorMax", &UIRect::anchorMax);
    t.field("pivot", &UIRect::pivot);
    t.field("position", &UIRect::position);
    t.field("size", &UIRect::size);
    t.field("rotation", &UIRect::rotation);
})

TC_COMPONENT(UIText, {
    t.field("text", &UIText::text);
    t.field("color", &UIText::color);
    t.field("fontSize", &UIText::fontSize);
    t.field("alignment", &UIText::alignment);
})

TC_COMPONENT(UIImage, {
    t.field("color", &UIImage::color);
    t.field("texture", &UIImage::texture);
    t.enumField("fillMethod", &UIImage::fillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial", 2}});
    t.field("filled", &UIImage::filled);
    t.property("fillAmount", FieldType::Float, [](const UIImage& i) { return json(i.fillAmount()); },
               [](UIImage& i, const json& j) {
                   if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
                   i.setFillAmount(j.get<float>());
               });
    t.property("enabled", FieldType::Bool, [](const UIImage& i) { return json(i.enabled()); },
               [](UIImage& i, const json& j) {
                   if (!j.is_boolean()) throw FieldError("expected a boolean, got " + jsonTypeName(j));
                   i.setEnabled(j.get<bool>());
               });
})

TC_COMPONENT(UIButton, {
    t.field("interactable", &UIButton::interactable);
    t.field("onPress", &UIButton::onPress);
    t.field("onRelease", &UIButton::onRelease);
    t.field("onClick", &UIButton::onClick);
    t.method("press", &UIButton::press);
    t.method("release", &UIButton::release);
    t.method("tap", &UIButton::tap);
})

TC_COMPONENT(UISlider, {
    t.field("minValue", &UISlider::minValue);
    t.field("maxValue", &UISlider::maxValue);
    t.field("interactable", &UISlider::interactable);
    t.field("onValueChanged", &UISlider::onValueChanged);
    t.property("value", FieldType::Float, [](const UISlider& s) { return json(s.value()); },
               [](UISlider& s, const json& j) {
                   if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
                   s.setValue(j.get<float>());
               });
})

}  // namespace tc
