/*
 * Keeps a capped set of particles moving, ageing and dying, and adds new ones at a steady rate
 * whatever the frame length. onFrame passes the frame's time to simulate, which draws each
 * newborn's place, speed and head start from random01.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {

// Its own generator: rain must not change the game's random sequence.
float ParticleEmitter::random01() {
    // A xorshift step: a state of zero would stay zero for good.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::simulate(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.position += p.velocity * dt;
        p.age += dt;
    }
    // Removed before the births, so that the dead free room under maxParticles.
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });

    // The fraction carries over: 1.6 owed bears one and leaves 0.6 for the next frame.
    owed_ += rate * dt;
    int born = int(owed_);
    owed_ -= float(born);
    // Births over the cap are dropped, not owed, so no burst follows when room returns.
    born = std::min(born, std::max(0, maxParticles - int(particles_.size())));
    for (int i = 0; i < born; ++i) {
        Vec3 r{random01() - 0.5f, random01() - 0.5f, random01() - 0.5f};
        float speed = 1 + speedJitter * (2 * random01() - 1);
        // Spread the births over the frame so a burst does not move in lockstep.
        float head = random01() * dt;
        Particle p{areaOffset + r * area, velocity * speed, head};
        p.position += p.velocity * head;
        particles_.push_back(p);
    }
}

void ParticleEmitter::onFrame() { simulate(Time::deltaTime()); }

TC_COMPONENT(ParticleEmitter, {
    t.field("rate", &ParticleEmitter::rate);
    t.field("lifetime", &ParticleEmitter::lifetime);
    t.field("velocity", &ParticleEmitter::velocity);
    t.field("speedJitter", &ParticleEmitter::speedJitter);
    t.field("area", &ParticleEmitter::area);
    t.field("areaOffset", &ParticleEmitter::areaOffset);
    t.field("color", &ParticleEmitter::color);
    t.field("size", &ParticleEmitter::size);
    t.field("stretch", &ParticleEmitter::stretch);
    t.field("maxParticles", &ParticleEmitter::maxParticles);
    t.enabledProperty();
})

}  // namespace tc
