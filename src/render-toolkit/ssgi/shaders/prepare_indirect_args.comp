#version 450
// The indirect dispatch sizes of the passes after compaction: one group per
// 64 rays for the ray passes, one per tile for the tile passes, spread over
// y and z past the per-dimension limit. The consuming passes number their
// groups linearly and skip those beyond the counts.

layout(local_size_x = 1) in;

layout(std430, set = 0, binding = 0) readonly buffer RayCounters { uint ray_counters[]; };
// (x, y, z) of the ray passes, then of the tile passes.
layout(std430, set = 0, binding = 1) buffer IndirectArgs { uint indirect_args[]; };

const uint RAYS_PER_WORKGROUP = 64u;
const uint MAX_WORKGROUPS_PER_DIMENSION = 65535u;

uint ceil_div(uint a, uint b) { return a / b + (a % b != 0u ? 1u : 0u); }

uvec3 dispatch_for(uint count) {
    if (count == 0u) return uvec3(0u, 1u, 1u);
    uint x = min(count, MAX_WORKGROUPS_PER_DIMENSION);
    uint rows = ceil_div(count, x);
    uint y = min(rows, MAX_WORKGROUPS_PER_DIMENSION);
    return uvec3(x, y, ceil_div(rows, y));
}

void store(uint at, uvec3 size) {
    indirect_args[at] = size.x;
    indirect_args[at + 1u] = size.y;
    indirect_args[at + 2u] = size.z;
}

void main() {
    store(0u, dispatch_for(ceil_div(ray_counters[0], RAYS_PER_WORKGROUP)));
    store(3u, dispatch_for(ray_counters[1]));
}
