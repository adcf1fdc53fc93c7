layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
#if VERTEX_LIGHT
// The light worked out at the corners and blended across the faces (the software
// rasteriser's tier, where every operation a pixel costs): the sky's and the lights'
// that no shadow dims, and the shadowed light's share, which the pixel dims by the map.
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform int uShadowLight;
out vec3 vLight;
out vec3 vSunLight;
#endif
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 w = m * vec4(aPos, 1.0);
    mat3 r = mat3(m);
    // The inverse transpose for rotation times scale, without an inverse.
    vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
    vNormal = r * (aNormal / max(s2, vec3(1e-12)));
    vWorld = w.xyz;
    vUv = aUv;
    vShadow = uShadowMatrix * w;
    gl_Position = uViewProj * w;
#if VERTEX_LIGHT
    vec3 n = normalize(vNormal);
    vLight = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
    vSunLight = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 c = uLightColor[i] * max(dot(n, -uLightDir[i]), 0.0);
        if (i == uShadowLight)
            vSunLight = c;
        else
            vLight += c;
    }
#endif
}
