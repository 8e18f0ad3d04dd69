// The pixel of a denoising invocation: one 64-wide group per listed 8 x 8
// tile, its invocations row by row over the tile. Needs `denoise_tile_list`
// and `ray_counters` (element 1: the tile count) declared before it.

// The top-left pixel of this group's tile; false, for the whole group, for
// groups beyond the tile count.
bool listed_tile(out ivec2 origin) {
    origin = ivec2(0);
    uint tile = group_index_of(gl_WorkGroupID, gl_NumWorkGroups);
    if (tile >= ray_counters[1]) return false;
    origin = unpack_packed_coord(denoise_tile_list[tile]);
    return true;
}

// This invocation's pixel within its tile.
ivec2 pixel_in_tile() { return ivec2(remap_for_wave_reduction(gl_LocalInvocationIndex)); }

// False for groups beyond the tile count and pixels outside the viewport.
bool tile_pixel(out ivec2 p) {
    if (!listed_tile(p)) return false;
    p += pixel_in_tile();
    return inside_viewport(p);
}

// The tag bits of a packed surface tag.
uint tag_bits(float packed_tag) { return uint(packed_tag) >> 8; }

// Where the traced pixel of block c sat this frame, in viewport pixels.
ivec2 traced_pixel_of_block(ivec2 c, int s) {
    return clamp(c * s + ivec2(sample_data.subframe_offset), ivec2(0), viewport_extent() - 1);
}
ivec2 traced_extent() {
    int s = int(ssgiSettings.resolution_scale);
    return (viewport_extent() + s - 1) / s;
}
