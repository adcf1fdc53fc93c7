#include "packages/ads/AdsOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiSystem.h"
#include "packages/ads/AdsService.h"

namespace tc {
namespace {

struct Box {
    float x, y, w, h;
};

void quad(std::vector<UiDrawItem>& out, const std::string& name, Box b, Color c) {
    UiDrawItem it;
    it.kind = UiDrawItem::Shape;
    it.name = name;
    it.points = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
    it.color = c;
    out.push_back(std::move(it));
}

void label(std::vector<UiDrawItem>& out, const std::string& name, Box b, const std::string& text, float size,
           Color c = {1, 1, 1, 1}, bool bold = false) {
    UiDrawItem it;
    it.kind = UiDrawItem::Text;
    it.name = name;
    it.points = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
    it.text = text;
    it.fontSize = size;
    it.alignment = 1;
    it.bold = bold;
    it.color = c;
    out.push_back(std::move(it));
}

// Text size for the screen: readable on a phone-sized and a desktop window alike.
float unit(float h) { return std::max(14.0f, h / 24.0f); }

Box closeBox(float w, float h) {
    float u = unit(h);
    return {w - u * 6.5f, u * 0.8f, u * 5.5f, u * 2.2f};
}

Box exitPanel(float w, float h) {
    float pw = std::min(w * 0.8f, unit(h) * 22), ph = unit(h) * 9;
    return {(w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph};
}

Box exitButton(float w, float h, int which) {  // 0 leave, 1 stay
    Box p = exitPanel(w, h);
    float u = unit(h), bw = p.w * 0.36f;
    return {p.x + (which == 0 ? p.w * 0.1f : p.w * 0.54f), p.y + p.h - u * 3.2f, bw, u * 2.4f};
}

void button(std::vector<UiDrawItem>& out, const std::string& name, Box b, const char* text, Color fill, float h) {
    quad(out, name, b, fill);
    label(out, name + ".label", b, text, unit(h) * 0.9f, {1, 1, 1, 1}, true);
}

}  // namespace

std::vector<AdsOverlay::Button> AdsOverlay::buttons(const AdsState& s, float w, float h) {
    std::vector<Button> b;
    auto add = [&](const char* name, Box x) { b.push_back({name, x.x, x.y, x.w, x.h}); };
    if (s.exitDialog) {
        add("ads.leave", exitButton(w, h, 0));
        add("ads.stay", exitButton(w, h, 1));
    }
    if (s.rewardedVideo) add("ads.videoClose", closeBox(w, h));
    if (s.interstitial) add("ads.close", closeBox(w, h));
    return b;
}

void AdsOverlay::draw(const AdsState& s, std::vector<UiDrawItem>& out, float w, float h) {
    if (w <= 0 || h <= 0) return;
    const float u = unit(h);
    if (s.banner) {
        Box strip{0, h - u * 2.4f, w, u * 2.4f};
        quad(out, "ads.banner", strip, {0.12f, 0.14f, 0.2f, 0.95f});
        label(out, "ads.banner.text", strip, "Ad  -  Transport Cadet: more trucks in the garage!", u * 0.8f,
              {0.95f, 0.85f, 0.4f, 1});
    }
    if (s.nativeAd) {
        Box panel{w * 0.3f, u * 0.5f, w * 0.4f, u * 3.2f};
        quad(out, "ads.native", panel, {0.96f, 0.96f, 0.9f, 0.97f});
        label(out, "ads.native.text", panel, "Sponsored  -  Drive the heavy hauler", u * 0.8f, {0.15f, 0.15f, 0.2f, 1});
    }
    if (s.interstitial) {
        quad(out, "ads.interstitial", {0, 0, w, h}, {0.05f, 0.07f, 0.12f, 0.97f});
        label(out, "ads.interstitial.text", {w * 0.1f, h * 0.35f, w * 0.8f, h * 0.3f},
              "Advertisement\nThe full-screen ad would play here.", u * 1.3f, {1, 1, 1, 1}, true);
        button(out, "ads.close", closeBox(w, h), "Close", {0.7f, 0.2f, 0.2f, 1}, h);
    }
    if (s.rewardedVideo) {
        quad(out, "ads.video", {0, 0, w, h}, {0, 0, 0, 1});
        int left = int(std::ceil(std::max(0.0, s.rewardedVideo->remaining)));
        label(out, "ads.video.text", {w * 0.1f, h * 0.3f, w * 0.8f, h * 0.4f},
              "Rewarded video\nReward in " + std::to_string(left) + " s", u * 1.5f, {1, 1, 1, 1}, true);
        // The bar fills as the video plays.
        double len = std::max(1e-6, s.rewardedVideo->length);
        float done = float(std::clamp(1.0 - s.rewardedVideo->remaining / len, 0.0, 1.0));
        quad(out, "ads.video.track", {w * 0.1f, h * 0.75f, w * 0.8f, u * 0.6f}, {0.3f, 0.3f, 0.3f, 1});
        quad(out, "ads.video.bar", {w * 0.1f, h * 0.75f, w * 0.8f * done, u * 0.6f}, {0.3f, 0.8f, 0.3f, 1});
        button(out, "ads.videoClose", closeBox(w, h), "Close", {0.45f, 0.45f, 0.45f, 1}, h);
    }
    if (s.exitDialog) {
        Box p = exitPanel(w, h);
        quad(out, "ads.exit", p, {0.15f, 0.17f, 0.24f, 0.98f});
        label(out, "ads.exit.text", {p.x, p.y + u * 0.5f, p.w, u * 4}, "Do you want to leave the game?", u * 1.1f,
              {1, 1, 1, 1}, true);
        button(out, "ads.leave", exitButton(w, h, 0), "Leave", {0.7f, 0.2f, 0.2f, 1}, h);
        button(out, "ads.stay", exitButton(w, h, 1), "Stay", {0.2f, 0.55f, 0.25f, 1}, h);
    }
    if (s.notice) {
        Box b{w * 0.15f, h * 0.42f, w * 0.7f, u * 2.6f};
        quad(out, "ads.notice", b, {0.1f, 0.1f, 0.1f, 0.9f});
        label(out, "ads.notice.text", b, s.notice->text, u * 0.9f);
    }
}

bool AdsOverlay::pointer(const PointerEvent& e, float w, float h) {
    const AdsState& s = AdsService::state();
    if (e.kind != PointerEvent::Press) return false;  // a held control beneath may still be let go
    for (const Button& b : buttons(s, w, h)) {
        if (!b.contains(e.position)) continue;
        if (b.name == "ads.leave")
            AdsService::exitLeave();
        else if (b.name == "ads.stay")
            AdsService::exitStay();
        else if (b.name == "ads.videoClose")
            AdsService::closeRewardedVideo();
        else
            AdsService::closeInterstitial();
        return true;
    }
    return s.blocksScreen();
}

void AdsOverlay::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    UiSystem::addOverlay({[](const PointerEvent& e, float w, float h) { return pointer(e, w, h); },
                          [](std::vector<UiDrawItem>& out, float w, float h) { draw(AdsService::state(), out, w, h); }});
}

}  // namespace tc
