#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {

class AudioSource;
class CarController;

// A car's sounds: the engine's note follows its speed (and drops at each change of
// gear, as the engine speed does), louder on the pedal; the tyres squeal while they
// slide. `engine` and `squeal` are looping sources; the car is the controller on
// this object.
class CarSound : public Component {
public:
    Ref<AudioSource> engine;
    Ref<AudioSource> squeal;
    float idlePitch = 0.6f;    // the engine's pitch at idle
    float topPitch = 1.6f;     // and at the limiter
    float idleVolume = 0.25f;
    float fullVolume = 0.5f;   // on a full pedal
    float squealVolume = 0.6f;  // in a full slide

    void onFrame() override;
};

}  // namespace tc
