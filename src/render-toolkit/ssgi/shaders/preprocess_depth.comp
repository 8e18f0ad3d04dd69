#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The depth pyramid: each texel the nearest (largest reversed) depth of its
// footprint. The first pass makes mips 0 to 4, one 2 x 2 gather per
// invocation and 16 x 16 mip-0 texels per group; the second, compiled with
// HIERARCHICAL_DEPTH_ADDITIONAL, makes mips 5 and 6 from mip 4. Texels
// outside the viewport are written as 0, so nothing stale survives a resize.

#include "ssgi_common.glsl"

#ifdef USE_R16FLOAT
#define HI_Z_FORMAT r16f
#else
#define HI_Z_FORMAT r32f
#endif

layout(local_size_x = 8, local_size_y = 8) in;

shared float nearest[8][8];

float nearest_of(uvec2 l, uint step) {
    return max(max(nearest[l.x][l.y], nearest[l.x + step][l.y]), max(nearest[l.x][l.y + step], nearest[l.x + step][l.y + step]));
}

#ifndef HIERARCHICAL_DEPTH_ADDITIONAL

layout(set = 0, binding = 0) uniform texture2D raw_depth;
layout(set = 0, binding = 1, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip0;
layout(set = 0, binding = 2, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip1;
layout(set = 0, binding = 3, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip2;
layout(set = 0, binding = 4, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip3;
layout(set = 0, binding = 5, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip4;

void main() {
    ivec2 b = ivec2(gl_GlobalInvocationID.xy);
    uvec2 l = gl_LocalInvocationID.xy;
    ivec2 p0 = 2 * b;
    ivec2 extent = viewport_extent();
    // Gathered at the corner the four texels share: at p0's centre, the
    // texel-selection rounding may pick the block one to the left or above.
    // Components w, z, x, y are p0, p0 + (1, 0), p0 + (0, 1), p0 + (1, 1).
    vec2 uv = vec2(p0 + viewport_origin() + 1) * ssgiSettings.target_size.zw;
    vec4 g = textureGather(sampler2D(raw_depth, point_clamp_sampler), uv, 0);
    vec4 d = vec4(g.w, g.z, g.x, g.y);
    ivec2 p[4] = ivec2[4](p0, p0 + ivec2(1, 0), p0 + ivec2(0, 1), p0 + ivec2(1, 1));
    for (int k = 0; k < 4; ++k) {
        if (!all(lessThan(p[k], extent))) d[k] = 0.0;
        imageStore(hi_z_mip0, p[k], vec4(d[k]));
    }

    float d1 = max(max(d.x, d.y), max(d.z, d.w));
    imageStore(hi_z_mip1, b, vec4(d1));
    nearest[l.x][l.y] = d1;
    barrier();

    if (l.x % 2u == 0u && l.y % 2u == 0u) {
        float d2 = nearest_of(l, 1u);
        imageStore(hi_z_mip2, b / 2, vec4(d2));
        nearest[l.x][l.y] = d2;
    }
    barrier();

    if (l.x % 4u == 0u && l.y % 4u == 0u) {
        float d3 = nearest_of(l, 2u);
        imageStore(hi_z_mip3, b / 4, vec4(d3));
        nearest[l.x][l.y] = d3;
    }
    barrier();

    if (l.x == 0u && l.y == 0u) imageStore(hi_z_mip4, b / 8, vec4(nearest_of(l, 4u)));
}

#else

// Views of mip 4, 5 and 6 alone.
layout(set = 0, binding = 0) uniform texture2D hi_z;
layout(set = 0, binding = 1, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip5;
layout(set = 0, binding = 2, HI_Z_FORMAT) uniform writeonly image2D hi_z_mip6;

void main() {
    ivec2 b = ivec2(gl_GlobalInvocationID.xy);
    uvec2 l = gl_LocalInvocationID.xy;
    nearest[l.x][l.y] = all(lessThan(b, textureSize(hi_z, 0))) ? texelFetch(hi_z, b, 0).r : 0.0;
    barrier();

    if (l.x % 2u == 0u && l.y % 2u == 0u) {
        float d5 = nearest_of(l, 1u);
        if (all(lessThan(b / 2, imageSize(hi_z_mip5)))) imageStore(hi_z_mip5, b / 2, vec4(d5));
        nearest[l.x][l.y] = d5;
    }
    barrier();

    if (l.x % 4u == 0u && l.y % 4u == 0u) {
        float d6 = nearest_of(l, 2u);
        if (all(lessThan(b / 4, imageSize(hi_z_mip6)))) imageStore(hi_z_mip6, b / 4, vec4(d6));
    }
}

#endif
