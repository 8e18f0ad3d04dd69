#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The prepass depth into five levels: each invocation reads a 2 x 2 block,
// each workgroup of 8 x 8 reduces its 16 x 16 pixels down to one.

#include "ssao_view.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D input_depth;
layout(set = 0, binding = 1, r32f) uniform writeonly image2D preprocessed_depth_mip0;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D preprocessed_depth_mip1;
layout(set = 0, binding = 3, r32f) uniform writeonly image2D preprocessed_depth_mip2;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D preprocessed_depth_mip3;
layout(set = 0, binding = 5, r32f) uniform writeonly image2D preprocessed_depth_mip4;

shared float previous[8][8];

// Favours the depths closest to the smallest of the four.
float weighted_average(float d0, float d1, float d2, float d3) {
    const float effect_radius = 0.75 * 0.5 * 1.457;
    const float falloff_range = 0.615 * effect_radius;
    const float falloff_from = effect_radius * (1.0 - 0.615);
    const float falloff_mul = -1.0 / falloff_range;
    const float falloff_add = falloff_from / falloff_range + 1.0;
    float m = min(min(d0, d1), min(d2, d3));
    vec4 w = clamp((vec4(d0, d1, d2, d3) - m) * falloff_mul + falloff_add, 0.0, 1.0);
    return dot(w, vec4(d0, d1, d2, d3)) / (w.x + w.y + w.z + w.w);
}

// Writes past a small target's levels are dropped.
#define STORE(level, at, value) \
    if (all(lessThan(at, imageSize(level)))) imageStore(level, at, vec4(value))

void main() {
    ivec2 base = ivec2(gl_GlobalInvocationID.xy) + ivec2(view.viewport.xy) / 2;
    ivec2 p0 = 2 * base;
    float d0 = texelFetch(input_depth, clamp_pixel(p0), 0).r;
    float d1 = texelFetch(input_depth, clamp_pixel(p0 + ivec2(1, 0)), 0).r;
    float d2 = texelFetch(input_depth, clamp_pixel(p0 + ivec2(0, 1)), 0).r;
    float d3 = texelFetch(input_depth, clamp_pixel(p0 + ivec2(1, 1)), 0).r;
    STORE(preprocessed_depth_mip0, p0, d0);
    STORE(preprocessed_depth_mip0, p0 + ivec2(1, 0), d1);
    STORE(preprocessed_depth_mip0, p0 + ivec2(0, 1), d2);
    STORE(preprocessed_depth_mip0, p0 + ivec2(1, 1), d3);

    uvec2 l = gl_LocalInvocationID.xy;
    float level1 = weighted_average(d0, d1, d2, d3);
    STORE(preprocessed_depth_mip1, base, level1);
    previous[l.x][l.y] = level1;
    barrier();

    if (l.x % 2u == 0u && l.y % 2u == 0u) {
        float level2 = weighted_average(previous[l.x][l.y], previous[l.x + 1u][l.y], previous[l.x][l.y + 1u],
                                        previous[l.x + 1u][l.y + 1u]);
        STORE(preprocessed_depth_mip2, base / 2, level2);
        previous[l.x][l.y] = level2;
    }
    barrier();

    if (l.x % 4u == 0u && l.y % 4u == 0u) {
        float level3 = weighted_average(previous[l.x][l.y], previous[l.x + 2u][l.y], previous[l.x][l.y + 2u],
                                        previous[l.x + 2u][l.y + 2u]);
        STORE(preprocessed_depth_mip3, base / 4, level3);
        previous[l.x][l.y] = level3;
    }
    barrier();

    if (l.x == 0u && l.y == 0u) {
        float level4 = weighted_average(previous[0][0], previous[4][0], previous[0][4], previous[4][4]);
        STORE(preprocessed_depth_mip4, base / 8, level4);
    }
}
