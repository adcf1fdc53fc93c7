#pragma once
// Lays the canvas out for a screen size: every active element with a UIRect, in
// drawing order (hierarchy order, parents first), with the mapping from its own
// rectangle (canvas units, y up) to screen pixels (origin top left, y down).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiScreen.h"

namespace tc {

class Scene;
class SceneObject;
class UIRect;
class Component;
class UiPointerTarget;

struct UiElement {
    SceneObject* object = nullptr;
    UIRect* rect = nullptr;
    Vec2 min{0, 0}, max{0, 0};  // own rectangle, in its own frame
    glm::mat3 toScreen{1.0f};   // for hit-testing
    glm::mat3 drawToScreen{1.0f};  // with the drawing offsets (joystick knob)
    float scale = 1;            // screen pixels per canvas unit

    Vec2 screenPoint(Vec2 local, bool drawn = true) const;
    Vec2 localPoint(Vec2 screen) const;  // inverse of the hit-testing mapping
    bool contains(Vec2 screen) const;
    // The smallest upright rectangle on screen that holds where it can be touched.
    Rect screenRect() const;
};

struct UiHit {
    SceneObject* object = nullptr;        // topmost element under the point
    Component* handler = nullptr;         // the control that takes the pointer, if any
    UiPointerTarget* target = nullptr;    // the same, as a pointer target
};

class UiLayout {
public:
    // On the whole screen of that size (no reserved strip, no insets, density unknown).
    static UiLayout build(Scene& scene, float screenW, float screenH);
    static UiLayout build(Scene& scene, const UiScreen& screen);
    // UIRect keeps the scene's list of active rectangles, so a scene without a user
    // interface costs nothing and one with it is not walked whole.
    static void track(UIRect& rect, bool active);

    const std::vector<UiElement>& elements() const { return elements_; }
    const UiElement* find(const SceneObject* o) const;
    // Topmost first: the last drawn element under the point that catches pointers, and
    // the nearest control on it or above it.
    UiHit hitTest(Vec2 screen) const;
    const UiScreen& screen() const { return screen_; }
    // Counts every change of the set of active rectangles (any scene): a layout built
    // at one count holds the same elements while the count stays.
    static uint64_t generation();

private:
    UiScreen screen_;
    std::vector<UiElement> elements_;
    std::unordered_map<const SceneObject*, size_t> index_;
};

}  // namespace tc
