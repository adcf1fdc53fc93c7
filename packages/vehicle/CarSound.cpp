#include "packages/vehicle/CarSound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"
#include "engine/physics/Rigidbody.h"
#include "packages/vehicle/CarController.h"

namespace tc {

namespace {
// Follows a value over about a tenth of a second, so a slip that flickers for a step
// does not click the squeal on and off.
float ease(float from, float to, float dt) { return from + (to - from) * clamp01(dt * 10); }
}  // namespace

void CarSound::onFrame() {
    auto* car = object().getComponent<CarController>();
    if (!car) return;
    const float dt = Time::deltaTime();
    if (AudioSource* e = engine.get()) {
        const float idle = std::max(1.0f, car->idleRpm);
        const float span = std::max(1.0f, car->maxRpm - idle);
        const float share = clamp01((car->engineRpm() - idle) / span);
        e->pitch = idlePitch + (topPitch - idlePitch) * share;
        const float pedal = std::abs(car->throttle());
        e->volume = ease(e->volume, idleVolume + (fullVolume - idleVolume) * pedal, dt);
        if (!e->isPlaying()) e->play();
    }
    if (AudioSource* s = squeal.get()) {
        const float slide = car->slideAmount();
        // How fast the vehicle moves over the ground, whichever way it points: a car
        // sliding sideways in a spin squeals loudest, with hardly any forward speed.
        float kmh = std::abs(car->speedKmh());
        if (const auto* rb = object().getComponent<Rigidbody>()) {
            Vec3 v = rb->velocity();
            v.y = 0;
            kmh = std::max(kmh, glm::length(v) * 3.6f);
        }
        const float moving = clamp01(kmh / 10);
        const float wanted = slide > 0.35f ? squealVolume * clamp01((slide - 0.35f) / 0.4f) * moving : 0.0f;
        s->volume = ease(s->volume, wanted, dt);
        s->pitch = 0.9f + 0.2f * slide;
        if (s->volume > 0.01f && !s->isPlaying()) s->play();
        if (s->volume <= 0.01f && s->isPlaying()) s->stop();
    }
}

TC_COMPONENT(CarSound, {
    t.field("engine", &CarSound::engine);
    t.field("squeal", &CarSound::squeal);
    t.field("idlePitch", &CarSound::idlePitch);
    t.field("topPitch", &CarSound::topPitch);
    t.field("idleVolume", &CarSound::idleVolume);
    t.field("fullVolume", &CarSound::fullVolume);
    t.field("squealVolume", &CarSound::squealVolume);
})

}  // namespace tc
