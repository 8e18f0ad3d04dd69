// What the three passes share: set 1 (the two samplers, the view record and
// `ViewportSize`), the visibility texture format and the pixel addressing.

// The visibility textures are r16float where the device can write it; the
// preprocessed depth keeps 32 bits, as half floats of 1 / distance would tilt
// a slanted plane's samples out of its own plane.
#ifdef USE_R16FLOAT
#define VISIBILITY_FORMAT r16f
#else
#define VISIBILITY_FORMAT r32f
#endif

layout(set = 1, binding = 0) uniform sampler point_clamp_sampler;
layout(set = 1, binding = 1) uniform sampler linear_clamp_sampler;
// The view record, at the view's dynamic offset.
layout(set = 1, binding = 2) uniform SsaoViewUniform {
    mat4 view_from_clip;
    // Origin x, y and size of the viewport, in target pixels.
    vec4 viewport;
    float projection_00;
} view;
// The whole target's size, then the viewport's, at the view's dynamic offset.
layout(set = 1, binding = 3) uniform ViewportSize {
    vec2 target_size;
    vec2 viewport_size;
} viewport;

// The target pixel of an invocation: from the viewport origin rounded down to even.
ivec2 target_pixel(uvec2 invocation) {
    return ivec2(invocation) + 2 * (ivec2(view.viewport.xy) / 2);
}

bool inside_viewport(ivec2 p) {
    ivec2 origin = ivec2(view.viewport.xy);
    return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, origin + ivec2(view.viewport.zw))) &&
           all(lessThan(p, ivec2(viewport.target_size)));
}

// Texel of a target-sized texture, clamped to its edge.
ivec2 clamp_pixel(ivec2 p) { return clamp(p, ivec2(0), ivec2(viewport.target_size) - 1); }

// View-space position of a depth at a viewport coordinate in [0, 1]^2.
vec3 reconstruct_view_space_position(float depth, vec2 uv) {
    vec4 t = view.view_from_clip * vec4(uv.x * 2.0 - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    return t.xyz / t.w;
}
