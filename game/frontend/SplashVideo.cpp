#include "game/frontend/SplashVideo.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"

namespace game {

void SplashVideo::onStart() {
    tc::Ref<SplashVideo> self(this);
    tc::Platform::playVideo(kVideoFile, [self]() {
        // The splash may be gone by the time a long video ends.
        if (!self) return;
        tc::Engine::current()->scenes().loadAtOnce(self->sceneToLoad);
        tc::Log::write("Loading..." + self->sceneToLoad);
    });
}

TC_COMPONENT(SplashVideo, { t.field("sceneToLoad", &SplashVideo::sceneToLoad); })

}  // namespace game
