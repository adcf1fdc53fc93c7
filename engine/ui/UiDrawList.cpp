/*
 * Turns the elements of a finished layout into draw items for one frame. Each element gives its
 * image first and then its text, so a text lies over the image on its own object. Shapes are
 * worked out in the layout's local units, y up, then taken to screen pixels by the element's
 * drawing transform; texture coordinates come from the local points.
 */
#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiLayout.h"

namespace tc {
namespace {

constexpr float kTwoPi = 6.28318530718f;

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Local point of a rectangle at the direction (sin t, cos t) from its centre: the
// radial fill runs clockwise from the top.
Vec2 edgePoint(Vec2 c, Vec2 half, float t) {
    const Vec2 d{std::sin(t), std::cos(t)};
    // The distance along d to the left or right side. A direction almost parallel to it gets a
    // huge value, so the other side decides below.
    const float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
    const float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}

std::vector<Vec2> filledShape(const UIImage& img, Vec2 lo, Vec2 hi) {
    const float f = img.filled ? img.fillAmount() : 1.0f;
    // No points means that build adds no item at all.
    if (img.filled && f <= 0) return {};
    if (!img.filled || f >= 1) return {{lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}};
    switch (img.fillMethod) {
        case FillMethod::Horizontal: {
            // From 0 to 200, a fill of 0.25 ends at x 50.
            const float x = lo.x + (hi.x - lo.x) * f;
            return {{lo.x, hi.y}, {x, hi.y}, {x, lo.y}, {lo.x, lo.y}};
        }
        case FillMethod::Vertical: {
            const float y = lo.y + (hi.y - lo.y) * f;
            return {{lo.x, y}, {hi.x, y}, {hi.x, lo.y}, {lo.x, lo.y}};
        }
        case FillMethod::Radial: {
            const Vec2 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
            const float end = f * kTwoPi;
            const float k = std::atan2(half.x, half.y);  // angle of the top right corner
            // The corners clockwise from the top: top right, bottom right, bottom left, top left.
            // For a square these are 45, 135, 225 and 315 degrees.
            const float corners[4] = {k, kTwoPi * 0.5f - k, kTwoPi * 0.5f + k, kTwoPi - k};
            std::vector<Vec2> pts{c, edgePoint(c, half, 0)};
            // Corners already passed are added so the fan follows the outline instead of cutting
            // across. A square at 0.5 gives the centre, top middle, both right corners and bottom
            // middle.
            for (float a : corners)
                if (a < end) pts.push_back(edgePoint(c, half, a));
            pts.push_back(edgePoint(c, half, end));
            return pts;
        }
    }
    return {};
}

}  // namespace

float UiDrawItem::area() const {
    float a = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const Vec2 u = points[i] - points[0], v = points[i + 1] - points[0];
        // Half the cross product is a triangle's area; the absolute value makes it independent of
        // the winding.
        a += 0.5f * std::fabs(u.x * v.y - u.y * v.x);
    }
    return a;
}

std::vector<UiDrawItem> UiDrawList::build(const UiLayout& layout) {
    std::vector<UiDrawItem> out;
    for (const UiElement& e : layout.elements()) {
        SceneObject& o = *e.object;
        const Vec2 size = e.max - e.min;
        if (auto* img = o.getComponent<UIImage>(); img && img->enabled()) {
            // White leaves the image's own colour unchanged when there is no enabled button beside
            // it.
            Color tint{1, 1, 1, 1};
            if (auto* b = o.getComponent<UIButton>(); b && b->enabled()) tint = b->lookColor();
            std::vector<Vec2> local = filledShape(*img, e.min, e.max);
            if (!local.empty()) {
                UiDrawItem item;
                item.kind = UiDrawItem::Shape;
                item.name = o.name();
                item.color = multiply(img->color, tint);
                item.texture = img->texture;
                for (Vec2 p : local) {
                    item.points.push_back(e.screenPoint(p));
                    // Measured over the whole rectangle, not the filled part, so a partial fill
                    // crops the picture rather than squeezing it. A zero size would divide by
                    // zero.
                    const Vec2 t = size.x != 0 && size.y != 0 ? (p - e.min) / size : Vec2{0, 0};
                    item.uvs.push_back({t.x, 1 - t.y});
                }
                out.push_back(std::move(item));
            }
        }
        if (auto* txt = o.getComponent<UIText>(); txt && txt->enabled() && !txt->text.empty()) {
            UiDrawItem item;
            item.kind = UiDrawItem::Text;
            item.name = o.name();
            item.color = txt->color;
            item.text = txt->text;
            // Canvas units to pixels: 24 at scale 1.5 is 36.
            item.fontSize = txt->fontSize * e.scale;
            item.alignment = txt->alignment;
            item.bold = txt->bold;
            for (Vec2 p : {Vec2{e.min.x, e.max.y}, e.max, Vec2{e.max.x, e.min.y}, e.min})
                item.points.push_back(e.screenPoint(p));
            out.push_back(std::move(item));
        }
    }
    return out;
}

}  // namespace tc
