uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    // The view ray through this corner, from the near plane to the far one. Its length
    // changes linearly across the screen, so the pixels get their rays by the plain
    // interpolation and only normalise them.
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = b.xyz / b.w - a.xyz / a.w;
    // On the far plane: drawn after the opaque objects, the depth test leaves only the
    // pixels they did not cover.
    gl_Position = vec4(p, 1.0, 1.0);
}
