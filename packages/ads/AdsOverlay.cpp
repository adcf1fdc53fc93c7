/*
 * Builds the ad layer's shapes and text from the current AdsState and turns presses on its buttons
 * into AdsService calls. No layout is kept between calls: drawing and hit testing compute their
 * rectangles from the screen size through the same helpers, so what is pressed matches what is
 * shown. Items appended later cover earlier ones, which sets the stacking from the banner up to
 * the notice. A call to install hooks input, drawing and the banner's rectangle into the UI
 * system.
 */
#include "packages/ads/AdsOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/Platform.h"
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

constexpr const char* kBannerText = "Ad  -  Transport Cadet: more trucks in the garage!";

// Text size for the screen, from its short side: readable on a phone and a desktop
// window alike, held either way. Where the density is known, the buttons (2.2 units
// tall) measure at least 9 mm.
float unit(float w, float h) {
    const float dpi = Platform::screenDpi();
    const float finger = dpi > 0 ? 9.0f / 25.4f * dpi / 2.2f : 0;
    // The largest of the three wins: a 1080 by 1920 screen of unknown density gives 1080 / 24 =
    // 45, while a 320 by 480 one gives 13.3 and is raised to 14.
    return std::max({14.0f, std::min(w, h) / 24.0f, finger});
}

Box closeBox(float w, float h) {
    float u = unit(w, h);
    return {w - u * 6.5f, u * 0.8f, u * 5.5f, u * 2.2f};
}

Box exitPanel(float w, float h) {
    float pw = std::min(w * 0.9f, unit(w, h) * 22), ph = unit(w, h) * 9;
    return {(w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph};
}

Box exitButton(float w, float h, int which) {  // 0 leave, 1 stay
    Box p = exitPanel(w, h);
    float u = unit(w, h), bw = p.w * 0.36f;
    // The buttons span 10% to 46% and 54% to 90% of the panel, so they sit symmetrically, and 3.2u
    // - 2.4u leaves 0.8u beneath them.
    return {p.x + (which == 0 ? p.w * 0.1f : p.w * 0.54f), p.y + p.h - u * 3.2f, bw, u * 2.4f};
}

void button(std::vector<UiDrawItem>& out, const std::string& name, Box b, const char* text, Color fill, float w,
            float h) {
    quad(out, name, b, fill);
    // Allows about 0.68 of the font size per character, so a long caption in a narrow button
    // shrinks to fit; "Close" in a 5.5u box could take 1.6u and stays at 0.9u.
    label(out, name + ".label", b, text, std::min(unit(w, h) * 0.9f, b.w / (0.68f * float(std::strlen(text)))),
          {1, 1, 1, 1}, true);
}

}  // namespace

// Lists what can be pressed, with the names and boxes that draw also uses, so a button changed in
// one must change in the other. If both full-screen ads are set the video wins, as draw puts it on
// top.
std::vector<AdsOverlay::Button> AdsOverlay::buttons(const AdsState& s, float w, float h) {
    std::vector<Button> b;
    auto add = [&](const char* name, Box x) { b.push_back({name, x.x, x.y, x.w, x.h}); };
    // A full-screen ad lies over everything, the leave-the-game question included, and
    // only its own Close can be pressed until it goes.
    if (s.rewardedVideo) {
        add("ads.videoClose", closeBox(w, h));
        return b;
    }
    if (s.interstitial) {
        add("ads.close", closeBox(w, h));
        return b;
    }
    if (s.exitDialog) {
        add("ads.leave", exitButton(w, h, 0));
        add("ads.stay", exitButton(w, h, 1));
    }
    return b;
}

std::optional<Rect> AdsOverlay::bannerRect(const AdsState& s, float w, float h, float dpi) {
    if (!s.enabled || !s.banner || w <= 0 || h <= 0) return std::nullopt;
    // A phone banner is 50 density-independent pixels tall (160 to the inch); a screen
    // whose density is not known gets at least a readable strip.
    const float dp = std::max(1.0f, dpi / 160.0f);
    // At 480 dpi on 1080 by 1920, dp is 3 and the strip 150 pixels; with a density of 0 it is 6%
    // of the short side, 64.8. The 15% cap keeps the strip from filling a low window.
    const float strip = std::min(h * 0.15f, std::max(50.0f * dp, std::min(w, h) * 0.06f));
    return Rect{0, h - strip, w, strip};
}

void AdsOverlay::draw(const AdsState& s, std::vector<UiDrawItem>& out, float w, float h) {
    if (w <= 0 || h <= 0) return;
    const float u = unit(w, h);
    if (auto r = bannerRect(s, w, h, Platform::screenDpi())) {
        Box strip{r->x, r->y, r->width, r->height};
        quad(out, "ads.banner", strip, {0.12f, 0.14f, 0.2f, 1});
        // One line, whatever the width: a narrow screen gets a smaller size.
        const float size = std::min(strip.h * 0.42f, strip.w * 0.92f / (0.62f * float(std::strlen(kBannerText))));
        label(out, "ads.banner.text", strip, kBannerText, size, {0.95f, 0.85f, 0.4f, 1});
    }
    if (s.nativeAd) {
        const float pw = std::max(w * 0.4f, std::min(w * 0.9f, u * 16));
        Box panel{(w - pw) * 0.5f, u * 0.5f, pw, u * 3.2f};
        quad(out, "ads.native", panel, {0.96f, 0.96f, 0.9f, 0.97f});
        label(out, "ads.native.text", panel, "Sponsored  -  Drive the heavy hauler", u * 0.8f, {0.15f, 0.15f, 0.2f, 1});
    }
    if (s.exitDialog) {
        Box p = exitPanel(w, h);
        quad(out, "ads.exit", p, {0.15f, 0.17f, 0.24f, 1});
        label(out, "ads.exit.text", {p.x, p.y + u * 0.5f, p.w, u * 4}, "Do you want to leave the game?", u * 1.1f,
              {1, 1, 1, 1}, true);
        button(out, "ads.leave", exitButton(w, h, 0), "Leave", {0.7f, 0.2f, 0.2f, 1}, w, h);
        button(out, "ads.stay", exitButton(w, h, 1), "Stay", {0.2f, 0.55f, 0.25f, 1}, w, h);
    }
    // Full-screen ads over everything else (the banner and the exit question too), opaque.
    if (s.interstitial) {
        quad(out, "ads.interstitial", {0, 0, w, h}, {0.05f, 0.07f, 0.12f, 1});
        label(out, "ads.interstitial.text", {w * 0.1f, h * 0.35f, w * 0.8f, h * 0.3f},
              "Advertisement\nThe full-screen ad would play here.", u * 1.3f, {1, 1, 1, 1}, true);
        button(out, "ads.close", closeBox(w, h), "Close", {0.7f, 0.2f, 0.2f, 1}, w, h);
    }
    if (s.rewardedVideo) {
        quad(out, "ads.video", {0, 0, w, h}, {0, 0, 0, 1});
        // Rounded up, so 0.2 seconds left still reads 1 and 0 appears only once the time has run
        // out.
        int left = int(std::ceil(std::max(0.0, s.rewardedVideo->remaining)));
        label(out, "ads.video.text", {w * 0.1f, h * 0.3f, w * 0.8f, h * 0.4f},
              "Rewarded video\nReward in " + std::to_string(left) + " s", u * 1.5f, {1, 1, 1, 1}, true);
        // The bar fills as the video plays.
        double len = std::max(1e-6, s.rewardedVideo->length);
        // With 12 of 30 seconds left this is 1 - 12 / 30 = 0.6 of the track; the tiny floor on the
        // length avoids dividing by zero.
        float done = float(std::clamp(1.0 - s.rewardedVideo->remaining / len, 0.0, 1.0));
        quad(out, "ads.video.track", {w * 0.1f, h * 0.75f, w * 0.8f, u * 0.6f}, {0.3f, 0.3f, 0.3f, 1});
        quad(out, "ads.video.bar", {w * 0.1f, h * 0.75f, w * 0.8f * done, u * 0.6f}, {0.3f, 0.8f, 0.3f, 1});
        button(out, "ads.videoClose", closeBox(w, h), "Close", {0.45f, 0.45f, 0.45f, 1}, w, h);
    }
    // Appended last, so it shows even over a full-screen ad; it has no button of its own.
    if (s.notice) {
        Box b{w * 0.1f, h * 0.42f, w * 0.8f, u * 2.6f};
        quad(out, "ads.notice", b, {0.1f, 0.1f, 0.1f, 0.9f});
        label(out, "ads.notice.text", b, s.notice->text, std::min(u * 0.9f, b.w / (0.6f * float(s.notice->text.size()))));
    }
}

bool AdsOverlay::pointer(const PointerEvent& e, float w, float h) {
    const AdsState& s = AdsService::state();
    if (e.kind != PointerEvent::Press) return false;  // a held control beneath may still be let go
    for (const Button& b : buttons(s, w, h)) {
        if (!b.contains(e.position)) continue;
        // Names must match those given in buttons; one not tested here falls through to closing
        // the interstitial, so a new button needs its own branch.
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
    // A press that hits no button still returns true while the state blocks the screen, and false
    // otherwise.
    return s.blocksScreen();
}

void AdsOverlay::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The lambdas fetch the state at each call, so they hold no copy that could go stale.
    UiSystem::addOverlay({[](const PointerEvent& e, float w, float h) { return pointer(e, w, h); },
                          [](std::vector<UiDrawItem>& out, float w, float h) { draw(AdsService::state(), out, w, h); },
                          [](float w, float h, float dpi) { return bannerRect(AdsService::state(), w, h, dpi); }});
}

}  // namespace tc
