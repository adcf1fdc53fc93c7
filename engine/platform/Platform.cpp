/*
 * Routes the game's platform requests through one process-wide state to a replaceable backend.
 * Vibration, links and videos are recorded first and then handed on. Sizes come from either a
 * stored setting or the backend, and which one wins differs: the backend for graphics memory, the
 * setting for DPI and insets.
 */
#include "engine/platform/Platform.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tc {
namespace {
struct PlatformState {
    std::unique_ptr<PlatformBackend> backend = std::make_unique<PlatformBackend>();
    std::vector<ServiceCall> calls;
    std::set<std::string> links;
    int memoryMB = 512;
    int width = 1280, height = 720;
    float dpi = 0;
    std::optional<ScreenInsets> insets;
};
// Built on the first call, so it is ready whatever order static objects in other files are
// constructed in.
PlatformState& st() {
    static PlatformState s;
    return s;
}
}  // namespace

void Platform::record(const std::string& service, const std::string& call, nlohmann::json args) {
    st().calls.push_back({service, call, std::move(args), Time::time()});
}

const std::vector<ServiceCall>& Platform::calls() { return st().calls; }

std::vector<ServiceCall> Platform::callsTo(const std::string& service) {
    std::vector<ServiceCall> out;
    for (auto& c : st().calls)
        if (c.service == service) out.push_back(c);
    return out;
}

void Platform::clearCalls() { st().calls.clear(); }

void Platform::vibrate() {
    record("vibration", "vibrate");
    st().backend->vibrate();
}

void Platform::allowLink(const std::string& url) { st().links.insert(url); }

bool Platform::openLink(const std::string& url) {
    // With position 0, rfind can match only at the start, so this is a prefix test. The list is
    // matched on the whole string: one extra slash is refused, and so is an http address that
    // allowLink added.
    if (url.rfind("https://", 0) != 0 || !st().links.count(url)) {
        Log::write("refused to open a link that is not one of the game's own https links: " + url);
        record("link", "refused", url);
        return false;
    }
    record("link", "open", url);
    return st().backend->openLink(url);
}

void Platform::playVideo(const std::string& file, std::function<void()> onFinished) {
    // Recorded before the backend runs, because onFinished may be called inside playVideo and what
    // it records must come after this entry.
    record("video", "play", file);
    st().backend->playVideo(file, std::move(onFinished));
}

int Platform::graphicsMemoryMB() {
    int fromDriver = st().backend->graphicsMemoryMB();
    return fromDriver > 0 ? fromDriver : st().memoryMB;
}

void Platform::setGraphicsMemoryMB(int mb) { st().memoryMB = mb; }
int Platform::screenWidth() { return st().width; }
int Platform::screenHeight() { return st().height; }
void Platform::setScreenSize(int w, int h) {
    st().width = w;
    st().height = h;
}

float Platform::screenDpi() {
    if (st().dpi > 0) return st().dpi;
    const float fromBackend = st().backend->screenDpi();
    // NaN fails both comparisons, so it gives 0 too.
    return fromBackend > 0 && fromBackend < 10000 ? fromBackend : 0;
}

void Platform::setScreenDpi(float dpi) { st().dpi = dpi > 0 && dpi < 10000 ? dpi : 0; }

ScreenInsets Platform::safeInsets() {
    // Insets set to all zeros still override the backend, whereas a DPI of 0 means no setting.
    ScreenInsets i = st().insets ? *st().insets : st().backend->safeInsets();
    auto sane = [](float v) { return v > 0 && v < 1e5f ? v : 0.0f; };
    return {sane(i.left), sane(i.top), sane(i.right), sane(i.bottom)};
}

void Platform::setSafeInsets(const ScreenInsets& insets) { st().insets = insets; }

void Platform::setBackend(std::unique_ptr<PlatformBackend> backend) {
    // Null installs the headless backend, so the pointer is never empty and the other methods use
    // it unchecked. The old backend is destroyed here, ending references obtained from backend().
    st().backend = backend ? std::move(backend) : std::make_unique<PlatformBackend>();
}

PlatformBackend& Platform::backend() { return *st().backend; }

namespace {
// Not owned: whoever installs the bindings keeps them alive while they are installed.
ControlBindings*& installedControls() {
    static ControlBindings* c = nullptr;
    return c;
}
}  // namespace

ControlBindings* Platform::controls() { return installedControls(); }
void Platform::setControls(ControlBindings* bindings) { installedControls() = bindings; }

void Platform::reset() {
    // The values below repeat PlatformState's initialisers, so change both together.
    auto& s = st();
    s.backend = std::make_unique<PlatformBackend>();
    s.calls.clear();
    s.links.clear();
    s.memoryMB = 512;
    s.width = 1280;
    s.height = 720;
    s.dpi = 0;
    s.insets.reset();
}

}  // namespace tc
