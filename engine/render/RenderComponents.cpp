#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/Registry.h"

namespace tc {

void Mesh::computeBounds() {
    if (vertices.empty()) return;
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

RenderSettings& RenderSettings::current() {
    static RenderSettings s;
    return s;
}

void RenderSettings::reset() { current() = RenderSettings{}; }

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
