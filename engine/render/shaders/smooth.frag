precision highp float;
// Smooths the 3D picture's edges after it is drawn, for drivers where multisampling
// costs too much (a software rasteriser). Four bilinear reads on the pixel's corners
// give the brightness across 3 x 3 pixels; along the edge that runs through them two
// more reads are averaged. Where the picture is flat the edge's direction is nearly
// zero and both reads land on the pixel itself, so flat areas stay as they were.
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;  // one pixel in texture coordinates
out vec4 fragColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    vec3 nw = texture(uScene, vUv + vec2(-0.5, -0.5) * uTexel).rgb;
    vec3 ne = texture(uScene, vUv + vec2(0.5, -0.5) * uTexel).rgb;
    vec3 sw = texture(uScene, vUv + vec2(-0.5, 0.5) * uTexel).rgb;
    vec3 se = texture(uScene, vUv + vec2(0.5, 0.5) * uTexel).rgb;
    float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
    // Across the brightness gradient, i.e. along the edge.
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-4.0), vec2(4.0)) * uTexel;
    vec3 a = texture(uScene, vUv - dir * (1.0 / 6.0)).rgb;
    vec3 b = texture(uScene, vUv + dir * (1.0 / 6.0)).rgb;
    fragColor = vec4((a + b) * 0.5, 1.0);
}
