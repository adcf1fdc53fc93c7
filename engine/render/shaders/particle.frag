precision highp float;
in float vAlong;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = vec4(uColor.rgb, uColor.a * (1.0 - 0.7 * vAlong)); }
