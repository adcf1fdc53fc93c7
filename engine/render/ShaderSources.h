#pragma once
// The renderer's GLSL, from the files under engine/render/shaders/, compiled into the
// program by the build (embed.cmake): bodies without a version line, in the common
// subset of GLSL 3.30 core and GLSL ES 3.00.

namespace tc::shaders {
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kSmoothVertex;
extern const char* const kSmoothFragment;
}  // namespace tc::shaders
