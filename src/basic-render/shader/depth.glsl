#version 450

// Device depth to the distance along the view axis: view z solves
// d = (a z + b) / (c z + e) for the projection's rows (a, b) and (c, e).
// With the infinite reverse-Z perspective an uncovered pixel (d = 0) gives
// +inf.

layout(set = 0, binding = 0) uniform texture2D depth_texture;
layout(set = 0, binding = 1) uniform sampler depth_sampler;

layout(push_constant) uniform Projection {
    vec4 rows;  // a = P[2][2], b = P[2][3], c = P[3][2], e = P[3][3]
} projection;

layout(location = 0) in vec2 uv;
layout(location = 0) out float out_distance;

void main() {
    float d = texture(sampler2D(depth_texture, depth_sampler), uv).r;
    vec4 p = projection.rows;
    float z = (p.y - d * p.w) / (d * p.z - p.x);
    out_distance = abs(z);
}
