/*
 * Copies a component's look into the shared RenderSettings and pairs its field names with its
 * members. The copy runs once per activation, so editing a field later has no effect until apply()
 * runs again. A new setting needs a line in both apply() and the table below.
 */
#include "engine/render/RenderEnvironment.h"

#include "engine/core/Registry.h"

namespace tc {

// The last environment applied wins. An unset skybox leaves the current sky in place, whereas the
// other values overwrite, defaults included.
void RenderEnvironment::apply() const {
    RenderSettings& s = RenderSettings::current();
    if (skybox) s.skybox = skybox;
    s.ambientMode = ambientMode;
    s.ambientLight = ambientLight;
    s.ambientSky = ambientSky;
    s.ambientEquator = ambientEquator;
    s.ambientGround = ambientGround;
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogStart = fogStart;
    s.fogEnd = fogEnd;
    s.fogFromSky = fogFromSky;
    s.linearLighting = linearLighting;
    s.exposure = exposure;
}

// The mode is given by name, so a new AmbientMode needs its own pair here.
TC_COMPONENT(RenderEnvironment, {
    t.field("skybox", &RenderEnvironment::skybox);
    t.enumField("ambientMode", &RenderEnvironment::ambientMode,
                {{"Flat", int(RenderSettings::AmbientMode::Flat)}, {"Gradient", int(RenderSettings::AmbientMode::Gradient)}});
    t.field("ambientLight", &RenderEnvironment::ambientLight);
    t.field("ambientSky", &RenderEnvironment::ambientSky);
    t.field("ambientEquator", &RenderEnvironment::ambientEquator);
    t.field("ambientGround", &RenderEnvironment::ambientGround);
    t.field("fog", &RenderEnvironment::fog);
    t.field("fogColor", &RenderEnvironment::fogColor);
    t.field("fogStart", &RenderEnvironment::fogStart);
    t.field("fogEnd", &RenderEnvironment::fogEnd);
    t.field("fogFromSky", &RenderEnvironment::fogFromSky);
    t.field("linearLighting", &RenderEnvironment::linearLighting);
    t.field("exposure", &RenderEnvironment::exposure);
})

}  // namespace tc
