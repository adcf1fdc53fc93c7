precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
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
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
#if TEXTURED
    float u = atan(dir.x, dir.z) * 0.15915494 + 0.5;
    float v = acos(clamp(dir.y, -1.0, 1.0)) * 0.31830989;
    vec3 rgb = texture(uTex, vec2(u, v)).rgb * uTint;
#else
    float y = dir.y;
    vec3 rgb = mix(uHorizon, y >= 0.0 ? uTop : uBottom, pow(abs(y), y >= 0.0 ? 0.6 : 0.5));
    float s = max(dot(dir, -uSunDir), 0.0);
    rgb += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18);
#endif
    fragColor = vec4(rgb, 1.0);
}
