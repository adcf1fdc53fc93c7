#include "engine/audio/AudioClip.h"

#include <chrono>
#include <system_error>

#include "engine/core/Log.h"

namespace tc {

void AudioClip::makeLater(SampleMaker maker) {
    if (pending_.valid()) pending_.wait();  // a worker must not outlive what it was given
    pending_ = {};
    samples.clear();
    maker_ = std::move(maker);
}

void AudioClip::take(std::vector<int16_t> made) {
    samples = std::move(made);
    maker_ = nullptr;
}

bool AudioClip::ready() {
    if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        take(pending_.get());
    return !maker_;
}

void AudioClip::prepare() {
    if (pending_.valid()) {
        take(pending_.get());
        return;
    }
    if (maker_) take(maker_());
}

void AudioClip::prepareInBackground() {
    if (!maker_ || pending_.valid()) return;
#ifdef __EMSCRIPTEN__
    // The page has no worker threads (a std::async there never runs its task).
    Log::write("sound " + name + ": no worker thread; made at once");
    prepare();
    return;
#endif
    try {
        pending_ = std::async(std::launch::async, maker_);
    } catch (const std::system_error&) {
        Log::write("sound " + name + ": no worker thread; made at once");
        prepare();
    }
}

}  // namespace tc
