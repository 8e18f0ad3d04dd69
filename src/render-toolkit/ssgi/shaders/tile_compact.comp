#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The pixels of one ray kind (MIRROR_RAY, GLOSSY_RAY or INDIRECT_RAY) that
// trace this frame, compacted into a dense list, one group per 8 x 8 tile:
// serial sums over the eight lanes of a row, then over the eight rows, give
// each ray its place within the group and the group's count, for one atomic
// add of the group's place in the list, so a group's rays are contiguous
// and in row-major order. A tile holding any pixel tagged for the kind is listed,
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

// Bit 0: the pixel traces this frame; bit 1: it is tagged for the kind.
shared uint flags[GROUP_SIZE];
// Per row: its rays, plus 256 when it holds a tagged pixel.
shared uint row_totals[8];
shared uint group_base;

uint pack_pixel(ivec2 p) { return (uint(p.y) << 16) | uint(p.x); }

void main() {
    uint i = gl_LocalInvocationIndex;
    uvec2 lane_wave = remap_for_wave_reduction(i);
    ivec2 p = 8 * ivec2(gl_WorkGroupID.xy) + ivec2(lane_wave);

    uint tag = 0u;
    uint tagged = 0u;
    if (inside_viewport(p)) {
        tag = uint(texelFetch(surface_tags_tex, p, 0).r);
        tagged = ((tag >> 8) & RAY_TAG) != 0u ? 1u : 0u;
    }
    uint traced = tagged;
    uint s = ssgiSettings.resolution_scale;
    if (s > 1u && any(notEqual(uvec2(p) % s, uvec2(sample_data.subframe_offset)))) traced = 0u;
    flags[i] = traced | (tagged << 1);
    barrier();

    uint lane = lane_wave.x;
    uint wave = lane_wave.y;
    uint lane_prefix = 0u;
    uint row_tagged = tagged;
    for (uint k = 0u; k < 8u; ++k) {
        uint f = flags[wave * 8u + k];
        if (k < lane) lane_prefix += f & 1u;
        row_tagged |= f >> 1;
    }
    if (lane == 7u) row_totals[wave] = lane_prefix + traced + (row_tagged << 8);
    barrier();

    uint row_prefix = 0u;
    uint rays = 0u;
    uint tile_tagged = 0u;
    for (uint k = 0u; k < 8u; ++k) {
        uint total = row_totals[k];
        if (k < wave) row_prefix += total & 255u;
        rays += total & 255u;
        tile_tagged |= total >> 8;
    }
    if (i == 0u) {
        group_base = atomicAdd(ray_counters[0], rays);
        if (tile_tagged != 0u) denoise_tile_list[atomicAdd(ray_counters[1], 1u)] = pack_pixel(p);
    }
    barrier();

    if (traced == 1u) {
        uint index = group_base + row_prefix + lane_prefix;
        ray_list[index] = pack_pixel(p);
        extract_roughness[index] = tag;
    }
}
