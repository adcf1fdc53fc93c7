#include "game/hud/RadarSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/core/Assets.h"
#include "engine/core/Registry.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiScreen.h"

namespace game {

namespace {
constexpr float kReferenceWidth = 960;
constexpr float kReferenceHeight = 640;
}  // namespace

void RadarSystem::onStart() {
    // Authored for the reference screen; the covered world width Size x Scale stays
    // the same on any screen.
    const float w = tc::Gui::screenWidth(), h = tc::Gui::screenHeight();
    Size = Size * (w / kReferenceWidth);
    Scale = Scale * (kReferenceWidth / w);
    PositionOffset = {PositionOffset.x * (w / kReferenceWidth), PositionOffset.y * (h / kReferenceHeight)};
}

void RadarSystem::onFrame() {
    if (!Player) Player = &object();
    if (Scale <= 0) Scale = 1;

    // Placed in the safe rectangle: beside the banner's strip and clear of a notch (the
    // whole screen where neither is).
    const tc::Rect safe = tc::UiScreen::current().safe;
    const float fw = safe.width, fh = safe.height;
    const float half = std::floor(fw * 0.5f);
    tc::Vec2 corner;
    switch (PositionAlignment) {
        case AlignmentOfRadar::None: corner = {0, 0}; break;
        case AlignmentOfRadar::LeftTop: corner = {0, 0}; break;
        case AlignmentOfRadar::RightTop: corner = {fw - Size, 0}; break;
        case AlignmentOfRadar::LeftBot: corner = {0, fh - Size}; break;
        case AlignmentOfRadar::RightBot: corner = {fw - Size, fh - Size}; break;
        case AlignmentOfRadar::MiddleTop: corner = {half - Size * 0.5f, Size}; break;
        case AlignmentOfRadar::MiddleBot: corner = {half - Size * 0.5f, fh - Size}; break;
        default: return;  // an unknown placement keeps the last position
    }
    inposition = tc::Vec2{safe.x, safe.y} + corner + PositionOffset;
}

tc::Vec2 RadarSystem::ConvertToNavPosition(const tc::Vec3& pos) const {
    tc::SceneObject* player = Player.get();
    if (!player) return {0, 0};
    const tc::Vec3 q = player->transform().position();
    const float half = Size * Scale * 0.5f;
    return {inposition.x + ((pos.x - q.x) + half) / Scale, inposition.y + (half - (pos.z - q.z)) / Scale};
}

void RadarSystem::DrawNav(const std::vector<tc::SceneObject*>& objects,
                          const std::shared_ptr<tc::Texture>& texture) const {
    tc::SceneObject* player = Player.get();
    if (!player || !texture) return;
    const tc::Vec3 q = player->transform().position();
    const tc::Vec2 c = centre();
    for (tc::SceneObject* o : objects) {
        const tc::Vec3 p = o->transform().position();
        if (glm::distance(q, p) > Distance * Scale) continue;
        const tc::Vec2 r = ConvertToNavPosition(p);
        // Only blips that fit inside the circle of the square, judged by width.
        const float e = glm::distance(r, c);
        if (e + float(texture->width / 2) >= Size * 0.5f) continue;
        const float s = std::max(Scale, 1.0f);
        const float bw = ScaleIndicator * (float(texture->width) / s);
        const float bh = ScaleIndicator * (float(texture->height) / s);
        tc::Gui::drawTexture({r.x - bw * 0.5f, r.y - bh * 0.5f, bw, bh}, texture);
    }
}

void RadarSystem::onGui() {
    if (!Show) return;
    tc::Gui::setColor(ColorMult);
    const tc::Vec2 c = centre();
    const float yaw = transform().eulerAngles().y;
    if (MapRotation) tc::Gui::rotateAroundPivot(-yaw, c);
    if (NavBG) tc::Gui::drawTexture({inposition.x, inposition.y, Size, Size}, NavBG);

    for (size_t i = 0; i < EnemyTag.size(); ++i) {
        if (i >= Navtexture.size() || !Navtexture[i]) {
            // Said once: the rest of the radar still draws.
            if (!reportedMissingTexture_) {
                tc::Log::write(describe() + ": no blip texture for tag " + EnemyTag[i] + " (Navtexture entry " +
                               std::to_string(i) + ")");
                reportedMissingTexture_ = true;
            }
            continue;
        }
        DrawNav(scene().findAllWithTag(EnemyTag[i]), Navtexture[i]);
    }

    // Always: cancels the turn above, or turns what follows by the heading.
    tc::Gui::rotateAroundPivot(yaw, c);

    const float w = tc::Gui::screenWidth(), h = tc::Gui::screenHeight();
    if (NavCompass) {
        const float cw = (w / kReferenceWidth) * float(NavCompass->width);
        const float ch = (h / kReferenceHeight) * float(NavCompass->height);
        tc::Gui::drawTexture({c.x - cw * 0.5f, c.y - ch * 0.5f, cw, ch}, NavCompass);
    }
    if (radarRotate) {
        tc::Gui::beginGroup({0, 0, w, h});
        if (MapRotation) {
            rotationAngle = rotationAngle + 1;
            tc::Gui::rotateAroundPivot(float(rotationAngle), c);
        }
        tc::Gui::drawTexture({inposition.x, inposition.y, Size, Size}, radarRotate);
        tc::Gui::endGroup();
    }
}

// ---- the radar's textures ------------------------------------------------------------

namespace {

struct Rgba {
    float r, g, b, a;
};

std::shared_ptr<tc::Texture> blank(int w, int h) {
    auto t = std::make_shared<tc::Texture>();
    t->width = w;
    t->height = h;
    t->pixels.assign(size_t(w) * size_t(h) * 4, 0);
    return t;
}

// Paints c over what is there (straight alpha).
void blend(tc::Texture& t, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || c.a <= 0) return;
    uint8_t* p = &t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
    const float a = std::min(1.0f, c.a), da = p[3] / 255.0f;
    const float oa = a + da * (1 - a);
    auto mix = [&](uint8_t dst, float src) {
        float v = oa > 0 ? (src * a + dst / 255.0f * da * (1 - a)) / oa : 0;
        return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    p[0] = mix(p[0], c.r), p[1] = mix(p[1], c.g), p[2] = mix(p[2], c.b);
    p[3] = uint8_t(std::lround(oa * 255));
}

// Coverage of a band of half-width hw around distance v from an edge, smoothed by one
// pixel: soft lines without supersampling.
float band(float v, float hw) { return std::clamp(hw + 0.5f - std::fabs(v), 0.0f, 1.0f); }
float inside(float v) { return std::clamp(0.5f - v, 0.0f, 1.0f); }  // v < 0 is inside

template <class F>
void eachPixel(tc::Texture& t, F&& f) {
    const float cx = t.width / 2.0f, cy = t.height / 2.0f;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) f(x, y, x + 0.5f - cx, y + 0.5f - cy);
}

// Dark green scope with range rings, a cross and a bright rim; clear outside.
std::shared_ptr<tc::Texture> scope() {
    const int n = 256;
    auto t = blank(n, n);
    const float R = n / 2.0f - 1;
    eachPixel(*t, [&](int x, int y, float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float disc = inside(d - R);
        if (disc <= 0) return;
        const float glow = 1 - d / R;
        blend(*t, x, y, {0.02f, 0.16f + 0.10f * glow, 0.08f + 0.04f * glow, 0.82f * disc});
        float line = 0;
        for (float ring : {0.25f, 0.5f, 0.75f}) line = std::max(line, band(d - R * ring, 0.6f) * 0.55f);
        line = std::max(line, std::max(band(dx, 0.5f), band(dy, 0.5f)) * 0.4f);
        if (line > 0) blend(*t, x, y, {0.3f, 0.95f, 0.5f, line * disc});
        const float rim = band(d - (R - 2), 1.8f);
        if (rim > 0) blend(*t, x, y, {0.35f, 1.0f, 0.55f, rim * disc});
    });
    return t;
}

// The sweep: a bright leading edge pointing up with a trail fading behind it
// (counter-clockwise, as the beam turns clockwise).
std::shared_ptr<tc::Texture> beam() {
    const int n = 256;
    auto t = blank(n, n);
    const float R = n / 2.0f - 4;
    const float trail = 70;  // degrees
    eachPixel(*t, [&](int x, int y, float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float disc = inside(d - R);
        if (disc <= 0 || d < 1) return;
        // Clockwise from straight up, in screen terms (y down).
        float a = std::atan2(dx, -dy) * 180.0f / 3.14159265f;
        if (a < 0) a += 360;
        const float behind = a > 180 ? 360 - a : -a;  // degrees counter-clockwise of the edge
        if (behind < -1.5f || behind > trail) return;
        float alpha = behind < 0 ? 0 : 0.55f * std::pow(1 - behind / trail, 2.0f);
        // The edge itself: a line about one and a half pixels wide at any radius.
        const float edgePx = std::fabs(dx);
        if (dy < 0) alpha = std::max(alpha, band(edgePx, 0.8f));
        blend(*t, x, y, {0.45f, 1.0f, 0.6f, alpha * disc});
    });
    return t;
}

// The heading marker in the centre: an arrow pointing up with a dark outline.
std::shared_ptr<tc::Texture> heading() {
    const int n = 48;
    auto t = blank(n, n);
    // Arrow: tip at the top, wings at the bottom, a notch between them.
    const tc::Vec2 tip{0, -20}, left{-14, 18}, right{14, 18}, notch{0, 8};
    auto cross = [](tc::Vec2 a, tc::Vec2 b, tc::Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    auto edgeDist = [&](tc::Vec2 a, tc::Vec2 b, tc::Vec2 p) { return cross(a, b, p) / glm::length(b - a); };
    eachPixel(*t, [&](int x, int y, float dx, float dy) {
        const tc::Vec2 p{dx, dy};
        // Signed distance to the outline, positive inside; the notch is the one
        // concave corner, so either of its two edges may hold the point.
        const float e = std::min({edgeDist(tip, right, p), edgeDist(left, tip, p),
                                  std::max(edgeDist(right, notch, p), edgeDist(notch, left, p))});
        const float outline = std::clamp(e + 2.5f, 0.0f, 1.0f);
        if (outline <= 0) return;
        blend(*t, x, y, {0.05f, 0.05f, 0.05f, outline});
        const float fill = std::clamp(e - 0.5f, 0.0f, 1.0f);
        if (fill > 0) blend(*t, x, y, {1.0f, 0.92f, 0.3f, fill});
    });
    return t;
}

// A round blip: coloured, lighter in the middle, with a dark rim.
std::shared_ptr<tc::Texture> blip(Rgba c) {
    const int n = 16;
    auto t = blank(n, n);
    const float R = n / 2.0f - 0.5f;
    eachPixel(*t, [&](int x, int y, float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float disc = inside(d - R);
        if (disc <= 0) return;
        blend(*t, x, y, {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, disc});
        const float body = inside(d - (R - 1.5f));
        const float light = 0.35f * (1 - d / R);
        blend(*t, x, y,
              {std::min(1.0f, c.r + light), std::min(1.0f, c.g + light), std::min(1.0f, c.b + light), body});
    });
    return t;
}

const std::map<std::string, Rgba>& blipColours() {
    static const std::map<std::string, Rgba> m{
        {"red", {0.95f, 0.15f, 0.12f, 1}},  {"green", {0.2f, 0.9f, 0.3f, 1}},   {"blue", {0.2f, 0.45f, 1.0f, 1}},
        {"yellow", {1.0f, 0.9f, 0.15f, 1}}, {"orange", {1.0f, 0.55f, 0.1f, 1}}, {"cyan", {0.2f, 0.9f, 0.95f, 1}},
        {"magenta", {0.95f, 0.2f, 0.85f, 1}}, {"purple", {0.6f, 0.3f, 0.95f, 1}}, {"white", {0.95f, 0.95f, 0.95f, 1}},
    };
    return m;
}

}  // namespace

std::shared_ptr<tc::Texture> RadarSystem::makeTexture(const std::string& name) {
    std::shared_ptr<tc::Texture> t;
    if (name == "radar_bg") t = scope();
    else if (name == "radar_beam") t = beam();
    else if (name == "radar_compass") t = heading();
    else if (name.rfind("blip_", 0) == 0) {
        auto it = blipColours().find(name.substr(5));
        if (it != blipColours().end()) t = blip(it->second);
    }
    if (t) t->name = name;
    return t;
}

namespace {
[[maybe_unused]] const bool kTexturesInstalled = [] {
    tc::Assets::addMaker("texture", [](const std::string& n) -> std::shared_ptr<tc::Asset> {
        return RadarSystem::makeTexture(n);
    });
    return true;
}();
}  // namespace

TC_COMPONENT(RadarSystem, {
    t.field("inposition", &RadarSystem::inposition);
    t.field("Size", &RadarSystem::Size);
    t.field("Distance", &RadarSystem::Distance);
    t.field("Navtexture", &RadarSystem::Navtexture);
    t.field("EnemyTag", &RadarSystem::EnemyTag);
    t.field("NavCompass", &RadarSystem::NavCompass);
    t.field("radarRotate", &RadarSystem::radarRotate);
    t.field("NavBG", &RadarSystem::NavBG);
    t.field("PositionOffset", &RadarSystem::PositionOffset);
    t.enumField("PositionAlignment", &RadarSystem::PositionAlignment,
                {{"None", 0}, {"LeftTop", 1}, {"RightTop", 2}, {"LeftBot", 3}, {"RightBot", 4}, {"MiddleTop", 5},
                 {"MiddleBot", 6}});
    t.field("Scale", &RadarSystem::Scale);
    t.field("ScaleIndicator", &RadarSystem::ScaleIndicator);
    t.field("MapRotation", &RadarSystem::MapRotation);
    t.field("Player", &RadarSystem::Player);
    t.field("Show", &RadarSystem::Show);
    t.field("ColorMult", &RadarSystem::ColorMult);
    t.property(
        "rotationAngle", tc::FieldType::Int, [](const RadarSystem&) { return tc::json(RadarSystem::rotationAngle); },
        [](RadarSystem&, const tc::json& j) {
            if (!j.is_number_integer()) throw tc::FieldError("expected an integer, got " + tc::jsonTypeName(j));
            RadarSystem::rotationAngle = j.get<int>();
        });
})

}  // namespace game
