out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    // On the far plane: drawn after the opaque objects, the depth test leaves only the
    // pixels they did not cover.
    gl_Position = vec4(p, 1.0, 1.0);
}
