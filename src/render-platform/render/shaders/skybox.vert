#version 450
// One triangle covering the view at the far depth (0: reversed depth), with
// its normalised device coordinates for the fragment's view ray.

layout(location = 0) out vec2 ndc;

void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    ndc = vec2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
