#version 450
#include "render/view.glsl"

// One instance per point: the quad's corners pushed out to a square of the
// point's size in pixels around its projection, the same at any distance.
struct PointCloudPoint {
    vec4 position_size;  // xyz, w: diameter in pixels
    vec4 color;
};

layout(std430, set = 3, binding = 0) readonly buffer Points {
    PointCloudPoint points[];
} cloud;

layout(set = 3, binding = 1) uniform PointCloudTransform {
    mat4 world_from_local;
} transform;

layout(location = 0) in vec3 in_corner;

layout(location = 0) out vec2 out_quad_uv;
layout(location = 1) out vec4 out_color;

void main() {
    PointCloudPoint point = cloud.points[gl_InstanceIndex];
    vec3 world = (transform.world_from_local * vec4(point.position_size.xyz, 1.0)).xyz;
    vec4 center = view.clip_from_world * vec4(world, 1.0);
    // A viewport narrower than a pixel counts as one pixel.
    vec2 viewport = max(view.viewport_size.xy, vec2(1.0));
    vec2 pixel_to_clip = 2.0 / viewport;
    vec2 corner = in_corner.xy;
    gl_Position = center + vec4(corner * (point.position_size.w * 0.5) * pixel_to_clip * center.w, 0.0, 0.0);
    out_quad_uv = corner;
    out_color = point.color;
}
