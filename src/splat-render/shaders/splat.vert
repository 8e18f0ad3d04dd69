#version 450
#include "render/view.glsl"

// One instance per splat, sorted back to front: the quad spanned by the
// splat's two half-axes in pixels around its projected centre.
struct ProjectedSplat {
    vec4 center;  // xy, depth in normalised device coordinates; w: view depth
    vec4 axes;    // two half-axes in pixels
    vec4 conic;   // inverse screen covariance (xx, xy, yy) in 1/px²
    vec4 color;   // linear RGB, opacity
};

layout(std430, set = 3, binding = 0) readonly buffer Splats {
    ProjectedSplat splats[];
} cloud;

layout(location = 0) out vec2 out_offset_px;
layout(location = 1) flat out vec3 out_conic;
layout(location = 2) flat out vec4 out_color;

const vec2 kCorners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, 1));

void main() {
    ProjectedSplat splat = cloud.splats[gl_InstanceIndex];
    vec2 corner = kCorners[gl_VertexIndex];
    vec2 offset = corner.x * splat.axes.xy + corner.y * splat.axes.zw;
    vec2 viewport = max(view.viewport_size.xy, vec2(1.0));
    gl_Position = vec4(splat.center.xy + offset * 2.0 / viewport, splat.center.z, 1.0);
    out_offset_px = offset;
    out_conic = splat.conic.xyz;
    out_color = splat.color;
}
