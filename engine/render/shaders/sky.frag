precision highp float;
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uTint;
#if TEXTURED
uniform sampler2D uTex;
#endif
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vDir);
#if TEXTURED
    float u = atan(dir.x, dir.z) * 0.15915494 + 0.5;
    float v = acos(clamp(dir.y, -1.0, 1.0)) * 0.31830989;
    vec3 rgb = texture(uTex, vec2(u, v)).rgb * uTint;
#else
    float y = dir.y;
    vec3 rgb = mix(uHorizon, y >= 0.0 ? uTop : uBottom, pow(abs(y), y >= 0.0 ? 0.6 : 0.5));
    float s = max(dot(dir, -uSunDir), 0.0);
    // The sun's disc s^900 (900 = 512 + 256 + 128 + 4) and its glow s^12 by squaring:
    // a software rasteriser makes each pow of a logarithm and an exponential.
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16, s64 = s32 * s32;
    float s128 = s64 * s64, s256 = s128 * s128, s512 = s256 * s256;
    rgb += uSunColor * (s512 * s256 * s128 * s4 * 2.0 + s8 * s4 * 0.18);
#endif
    fragColor = vec4(rgb, 1.0);
}
