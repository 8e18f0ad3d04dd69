#version 450

// One triangle over the whole target; uv runs from (0, 0) at the top left
// to (1, 1) at the bottom right.

layout(location = 0) out vec2 out_uv;

void main() {
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    out_uv = corner;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
