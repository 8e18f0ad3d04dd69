#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Last frame's lit colour carried to this frame's pixels, the light that the
// rays gather: each pixel's surface point is projected with the previous
// frame's camera and the colour there is copied, unfiltered. The sky, and
// points that were behind the previous camera or outside its viewport, get
// no light.

#include "ssgi_common.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D raw_depth;
layout(set = 0, binding = 1) uniform texture2D prev_radiance_tex;
layout(set = 0, binding = 2, RADIANCE_FORMAT) uniform writeonly image2D radiance_tex;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (!inside_viewport(p)) return;
    ivec2 q = p + viewport_origin();
    vec2 uv = (vec2(p) + 0.5) * ssgiSettings.viewport_size.zw;

    float depth = texelFetch(raw_depth, q, 0).r;
    if (depth <= 0.0) {
        imageStore(radiance_tex, p, vec4(0.0));
        return;
    }
    vec4 c = view_prev.clip_from_world * vec4(screen_point_to_world(depth, uv), 1.0);
    if (!is_finite_f32(c.w) || abs(c.w) <= 1e-6) {
        imageStore(radiance_tex, p, vec4(0.0));
        return;
    }
    vec2 previous_uv = ndc_to_uv(c.xy / c.w);
    if (!is_finite_vec2(previous_uv) || any(lessThan(previous_uv, vec2(0.0))) || any(greaterThanEqual(previous_uv, vec2(1.0)))) {
        imageStore(radiance_tex, p, vec4(0.0));
        return;
    }
    // The current viewport origin stands for the previous frame's.
    vec2 target_uv = previous_uv * (ssgiSettings.viewport_size.xy * ssgiSettings.target_size.zw) +
                     view.viewport.xy * ssgiSettings.target_size.zw;
    ivec2 source = ivec2(target_uv * ssgiSettings.target_size.xy);
    imageStore(radiance_tex, p, texelFetch(prev_radiance_tex, source, 0));
}
