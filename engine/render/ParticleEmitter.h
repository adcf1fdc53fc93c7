#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// Falling streaks or floating specks spawned in a box around the object (rain, dust,
// spray). Particles live in the object's own space, so rain tied to the camera moves
// with it. Disabling the component or its object stops drawing at once; the
// particles in flight are kept so re-enabling does not start from an empty sky.
class ParticleEmitter : public Component {
public:
    float rate = 800;             // particles per second
    float lifetime = 1.2f;        // seconds
    Vec3 velocity{0, -14, 0};     // local, metres per second
    float speedJitter = 0.15f;    // fraction of the speed varied at random
    Vec3 area{30, 0, 30};         // box in which particles are born, local, centred
    Vec3 areaOffset{0, 12, 0};
    Color color{0.75f, 0.8f, 0.9f, 0.45f};
    float size = 0.03f;           // width in metres
    float stretch = 0.05f;        // streak length in seconds of motion; 0 draws specks
    int maxParticles = 6000;

    struct Particle {
        Vec3 position;  // local
        Vec3 velocity;
        float age;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances by dt seconds; the frame callback calls it with the scaled frame time.
    void simulate(float dt);
    void clear() { particles_.clear(); }

    void onFrame() override;

private:
    float owed_ = 0;
    uint32_t rng_ = 0x9e3779b9u;
    float random01();
    std::vector<Particle> particles_;
};

}  // namespace tc
