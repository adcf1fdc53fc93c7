layout(location = 0) in vec3 iPos;
layout(location = 1) in vec3 iVel;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamUp;
uniform float uSize;
uniform float uStretch;
out float vAlong;
void main() {
    int c = gl_VertexID;
    // Two triangles: x across the streak (-1, 1), y along it (0 head, 1 tail).
    float kx = (c == 1 || c == 2 || c == 4) ? 1.0 : -1.0;
    float ky = (c == 2 || c == 4 || c == 5) ? 1.0 : 0.0;
    vec3 axis = iVel * uStretch;
    float len = length(axis);
    vec3 dir = len > 1e-4 ? axis / len : uCamUp;
    if (len <= 1e-4) axis = uCamUp * uSize;
    vec3 toCam = normalize(uCamPos - iPos);
    vec3 side = cross(dir, toCam);
    float sl = length(side);
    side = sl > 1e-4 ? side / sl : vec3(1.0, 0.0, 0.0);
    vec3 p = iPos - axis * ky + side * (uSize * 0.5 * kx);
    vAlong = ky;
    gl_Position = uViewProj * vec4(p, 1.0);
}
