#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The pixels of one ray kind (MIRROR_RAY, GLOSSY_RAY or INDIRECT_RAY) that
// trace this frame, compacted into a dense list, one group per 8 x 8 tile:
// a shared-memory sum gives the group's count and one atomic add its place
// in the list; serial sums over the eight lanes and the eight rows give each
// ray its place within the group, so a group's rays are contiguous and in
// row-major order. A tile holding any pixel tagged for the kind is listed,
// traced this frame or not, so that denoising covers every tagged pixel.
// The counters must be zero before the pass.

#include "ssgi_common.glsl"

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) uniform texture2D surface_tags_tex;
layout(std430, set = 0, binding = 1) buffer ExtractTags { uint extract_roughness[]; };
layout(std430, set = 0, binding = 2) buffer RayList { uint ray_list[]; };
layout(std430, set = 0, binding = 3) buffer DenoiseTileList { uint denoise_tile_list[]; };
// Rays, then tiles.
layout(std430, set = 0, binding = 4) buffer RayCounters { uint ray_counters[]; };

#if defined(INDIRECT_RAY)
const uint RAY_TAG = TAG_DIFFUSE;
#elif defined(GLOSSY_RAY)
const uint RAY_TAG = TAG_GLOSSY;
#else
const uint RAY_TAG = TAG_MIRROR;
#endif

shared uint flags[GROUP_SIZE];
shared uint reduction[GROUP_SIZE];
shared uint row_totals[8];
shared uint group_base;
shared uint tagged_pixels;

uint pack_pixel(ivec2 p) { return (uint(p.y) << 16) | uint(p.x); }

void main() {
    uint i = gl_LocalInvocationIndex;
    uvec2 lane_wave = remap_for_wave_reduction(i);
    ivec2 p = 8 * ivec2(gl_WorkGroupID.xy) + ivec2(lane_wave);
    if (i == 0u) tagged_pixels = 0u;

    uint tag = 0u;
    uint tagged = 0u;
    if (inside_viewport(p)) {
        tag = uint(texelFetch(surface_tags_tex, p, 0).r);
        tagged = ((tag >> 8) & RAY_TAG) != 0u ? 1u : 0u;
    }
    uint traced = tagged;
    uint s = ssgiSettings.resolution_scale;
    if (s > 1u && any(notEqual(uvec2(p) % s, uvec2(sample_data.subframe_offset)))) traced = 0u;

    flags[i] = traced;
    reduction[i] = traced;
    barrier();
    for (uint stride = GROUP_SIZE / 2u; stride > 0u; stride /= 2u) {
        if (i < stride) reduction[i] += reduction[i + stride];
        barrier();
    }
    if (i == 0u) group_base = atomicAdd(ray_counters[0], reduction[0]);
    barrier();

    uint lane = lane_wave.x;
    uint wave = lane_wave.y;
    uint lane_prefix = 0u;
    for (uint k = 0u; k < lane; ++k) lane_prefix += flags[wave * 8u + k];
    if (lane == 7u) row_totals[wave] = lane_prefix + traced;
    barrier();
    uint row_prefix = 0u;
    for (uint k = 0u; k < wave; ++k) row_prefix += row_totals[k];

    if (traced == 1u) {
        uint index = group_base + row_prefix + lane_prefix;
        ray_list[index] = pack_pixel(p);
        extract_roughness[index] = tag;
    }
    if (tagged == 1u) atomicAdd(tagged_pixels, 1u);
    barrier();
    if (i == 0u && tagged_pixels > 0u) denoise_tile_list[atomicAdd(ray_counters[1], 1u)] = pack_pixel(p);
}
