precision highp float;
precision highp sampler2DShadow;
precision highp sampler2DArrayShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
#if TEXTURED
uniform sampler2D uTex;
#endif
#if TEXTURED && VARIATION
uniform sampler2D uVariationTex;  // mid grey blotches, tiling (Renderer.cpp, variationPixels)
uniform float uVariation;         // the material's patch size in metres, 0: none
#endif
#if VERTEX_LIGHT
in vec3 vLight;     // see mesh.vert
in vec3 vSunLight;
#else
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
#endif
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
// 1: light in linear space and a filmic curve back to the screen's; 0: colours times
// light as they are (see RenderSettings::linearLighting).
uniform float uLinear;
uniform float uExposure;
#if WATER
uniform float uTime;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;

// The surface's slope (dh/dx, dh/dz) from a sum of travelling waves h = a sin(k d.p + w t),
// each pair of numbers (k d) and (a k, w). w follows deep water (w^2 = 9.8 k). The
// boats bob with these waves: the long swell turns at 0.6 radians a second, the ship's
// bobbing, the chop (12.7 m from crest to crest) at 2.2, the jet ski's. WATER_DETAIL 1
// (the software rasteriser, the browser) keeps the three largest.
// fade (1 near, less far) calms the short waves where a pixel would span several.
vec2 waveSlope(vec2 p, float t, float fade) {
    vec2 d0 = vec2(0.031, 0.019), d1 = vec2(-0.28, 0.407), d2 = vec2(0.62, 0.29);
    vec2 s = d0 * (0.12 * cos(dot(d0, p) + 0.6 * t)) + d1 * (0.16 * fade * cos(dot(d1, p) + 2.2 * t)) +
             d2 * (0.1 * fade * cos(dot(d2, p) + 2.6 * t));
#if WATER_DETAIL > 1
    vec2 d3 = vec2(-1.3, -1.1), d4 = vec2(1.9, -1.4);
    s += (d3 * (0.05 * cos(dot(d3, p) + 4.1 * t)) + d4 * (0.03 * cos(dot(d4, p) + 4.9 * t))) * fade * fade;
#endif
    return s;
}
#endif
#if !VERTEX_LIGHT
uniform int uShadowLight;
#endif
#if SHADOWED && FAST_SHADOW
// Two maps, the layers of one texture: layer 0 the fine one round the camera, layer 1
// the coarse one of vShadow. The outermost texels of each stay clear (lit), so reads
// past a map's edge, clamped to it, find no shadow.
uniform sampler2DArrayShadow uShadowMaps;
uniform vec3 uNearScale;   // the fine map's coordinates from the coarse one's
uniform vec3 uNearOffset;
uniform float uNearInner;  // half the fine map less a texel, in its coordinates
#elif SHADOWED
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
#endif
out vec4 fragColor;

#if SEE_THROUGH
// Scenery in front of what the camera keeps in view (the player's vehicle) is thinned
// out by a fixed pattern of dropped pixels: more of them toward the cone's middle, none
// at its rim. Needs no sorting and no blending.
uniform vec3 uFadeEye;
uniform vec4 uFadeAxis;  // xyz: the cone's axis; w: the depth of the kept object's near side
uniform vec3 uFadeSide;
uniform vec3 uFadeUp;
uniform vec2 uFadeSize;  // the object's half width and half height over its depth
void seeThrough() {
    vec3 d = vWorld - uFadeEye;
    float t = dot(d, uFadeAxis.xyz);
    if (t <= 0.0 || t >= uFadeAxis.w) return;
    vec2 q = vec2(dot(d, uFadeSide), dot(d, uFadeUp)) / (uFadeSize * t);
    float r = dot(q, q);
    if (r >= 1.0) return;
    float keep = mix(0.2, 1.0, smoothstep(0.5, 1.0, r));
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    if (n >= keep) discard;
}
#endif

#if SHADOWED && FAST_SHADOW
float sunVisible() {
    // The light's projection is orthographic: w is 1. Both maps look along the light
    // with the same axes, so the fine map's coordinates are a scale and an offset of
    // the coarse ones. One look-up in whichever map holds the point, compared with
    // its nearest texel.
    vec3 s = vShadow.xyz;
    vec3 n = s * uNearScale + uNearOffset;
    vec2 dn = abs(n.xy - 0.5);
    // Past the fine map's far plane (a camera high above the ground) its casters are
    // missing: the coarse map, which reaches deeper, answers there.
    bool fine = max(dn.x, dn.y) < uNearInner && n.z < 1.0;
    return texture(uShadowMaps, fine ? vec4(n.xy, 0.0, n.z) : vec4(s.xy, 1.0, s.z));
}
#elif SHADOWED
float sunVisible() {
    vec3 s = vShadow.xyz / vShadow.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // The mean of four bilinear comparisons half a texel either side of s, taken as
    // the nine texels they cover, each compared once: per axis the weights are
    // (1 - g) / 2, 1 / 2 and g / 2 around the texel c nearest to s.
    float t = uShadowTexel;
    vec2 u = s.xy / t;
    vec2 c = floor(u);
    vec2 g = u - c;
    vec3 wx = vec3(1.0 - g.x, 1.0, g.x) * 0.5;
    vec3 wy = vec3(1.0 - g.y, 1.0, g.y) * 0.5;
    vec3 p = vec3((c + 0.5) * t, s.z);
    vec3 row0 = vec3(textureOffset(uShadowMap, p, ivec2(-1, -1)), textureOffset(uShadowMap, p, ivec2(0, -1)),
                     textureOffset(uShadowMap, p, ivec2(1, -1)));
    vec3 row1 = vec3(textureOffset(uShadowMap, p, ivec2(-1, 0)), texture(uShadowMap, p),
                     textureOffset(uShadowMap, p, ivec2(1, 0)));
    vec3 row2 = vec3(textureOffset(uShadowMap, p, ivec2(-1, 1)), textureOffset(uShadowMap, p, ivec2(0, 1)),
                     textureOffset(uShadowMap, p, ivec2(1, 1)));
    return dot(wy, vec3(dot(wx, row0), dot(wx, row1), dot(wx, row2)));
}
#endif

void main() {
#if SEE_THROUGH
    seeThrough();
#endif
    vec4 base = uColor;
#if TEXTURED
    base *= texture(uTex, vUv);
#if VARIATION
    if (uVariation > 0.0) {
        // Two sizes of patches in world space, the height folded in so that walls vary
        // up them too; their product does not repeat within the map.
        vec2 p = vWorld.xz + vec2(vWorld.y * 0.7, -vWorld.y * 0.4);
        vec3 big = texture(uVariationTex, p / uVariation).rgb;
        vec3 small = texture(uVariationTex, p / (uVariation * 0.23) + vec2(0.37, 0.71)).rgb;
        base.rgb *= (2.0 * big) * (0.5 + small);
    }
#endif
#endif
    vec3 rgb = base.rgb;
#if LIT
    {
#if VERTEX_LIGHT
        vec3 light = vLight;
#if SHADOWED
        // Read for faces turned from the sun too, where vSunLight is 0: the test that
        // skipped the map for them cost llvmpipe more than the reads it saved.
        light += vSunLight * sunVisible();
#else
        light += vSunLight;
#endif
#else
#if WATER
        vec2 slope = waveSlope(vWorld.xz, uTime, clamp(1.2 - length(vWorld - uCamPos) * 0.006, 0.1, 1.0));
        vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
#else
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
#endif
        vec3 amb = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
        vec3 light = amb;
#if SHADOWED
        float sun = sunVisible();
#endif
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            float d = max(dot(n, -uLightDir[i]), 0.0);
#if SHADOWED
            if (i == uShadowLight) d *= sun;
#endif
            light += uLightColor[i] * d;
        }
#endif
        if (uLinear > 0.5) {
            // Colours and light are written as the screen shows them: squared they are
            // near enough linear. The curve keeps dark and mid tones and rolls the
            // bright ones off instead of clipping them.
            vec3 x = rgb * rgb * light * uExposure;
            x = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
            rgb = sqrt(clamp(x, 0.0, 1.0));
        } else {
            rgb *= light;
        }
#if WATER
        // The sky seen in the water, little looking straight down and nearly all of it
        // at a grazing angle (Schlick's Fresnel), then the sun's glint off the waves.
        vec3 v = normalize(uCamPos - vWorld);
        vec3 r = reflect(-v, n);
        float c = 1.0 - max(dot(n, v), 0.0);
        float c2 = c * c;
        float fresnel = 0.02 + 0.98 * c2 * c2 * c;
        vec3 sky = mix(uSkyHorizon, uSkyTop, sqrt(clamp(r.y, 0.0, 1.0)));
        rgb = mix(rgb, sky, fresnel);
        if (uLightCount > 0) {
            float g = max(dot(r, -uLightDir[0]), 0.0);
            // g^300 (256 + 32 + 8 + 4) and g^24 by squaring, cheaper than two pows.
            float g2 = g * g, g4 = g2 * g2, g8 = g4 * g4, g16 = g8 * g8, g32 = g16 * g16;
            float g256 = g32 * g32 * g32 * g32 * g32 * g32 * g32 * g32;
            float glint = g256 * g32 * g8 * g4 * 3.0 + g16 * g8 * 0.12;
#if SHADOWED
            if (uShadowLight == 0) glint *= sun;
#endif
            rgb += min(uLightColor[0], vec3(1.0)) * glint;
        }
#endif
    }
#endif
    rgb += uEmission;
    float dist = length(vWorld - uCamPos);
    float fog = clamp((uFogRange.y - dist) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
    rgb = mix(uFogColor, rgb, fog);
    fragColor = vec4(rgb, base.a);
}
