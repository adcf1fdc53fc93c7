/*
 * Keeps the one RenderSettings object the program shares and pairs names with the member pointers
 * of Material, Camera, Light and MeshRenderer. The strings are the names that data has to use, so
 * renaming a C++ member leaves them valid, while changing a string does not. The settings half is
 * plain shared state: whoever calls current() gets the same object.
 */
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/AssetSections.h"
#include "engine/core/Registry.h"
#include "engine/render/Material.h"

namespace tc {

// Built on the first call and returned by reference, so a write through it is seen by the next
// reader.
RenderSettings& RenderSettings::current() {
    static RenderSettings s;
    return s;
}

// Assigns defaults into the same object, so references taken earlier stay valid; its hold on the
// skybox material is dropped.
void RenderSettings::reset() { current() = RenderSettings{}; }

// A scene file's "assets": {"materials": [...]}.
TC_ASSET_SECTION(Material, "materials", {
    t.field("color", &Material::color);
    t.field("texture", &Material::texture);
    t.field("lit", &Material::lit);
    t.field("transparent", &Material::transparent);
    t.field("emission", &Material::emission);
    t.field("sky", &Material::sky);
    t.field("skyTop", &Material::skyTop);
    t.field("skyHorizon", &Material::skyHorizon);
    t.field("skyBottom", &Material::skyBottom);
    t.field("water", &Material::water);
    t.field("variation", &Material::variation);
})

TC_COMPONENT(Camera, {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("depth", &Camera::depth);
    t.field("clearDepthOnly", &Camera::clearDepthOnly);
    t.enabledProperty();
})

TC_COMPONENT(Light, {
    t.field("intensity", &Light::intensity);
    t.field("color", &Light::color);
    t.field("shadows", &Light::shadows);
    t.enabledProperty();
})

TC_COMPONENT(MeshRenderer, {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("materials", &MeshRenderer::materials);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.enabledProperty();
})

}  // namespace tc
