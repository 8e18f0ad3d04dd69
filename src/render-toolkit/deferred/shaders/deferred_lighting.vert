#version 450
// One triangle over the view at the depth of the pass's lighting id: with
// the "equal" test against the view's lighting ids only the pixels of that
// id are shaded.

layout(set = 2, binding = 0) uniform PassId {
    uint depth_id;
} pass_id;

void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, float(pass_id.depth_id) / 255.0, 1.0);
}
