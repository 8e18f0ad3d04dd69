// The surface guide: what a denoising tap or a diffuse sample needs of a
// pixel, written once a frame beside the tags, so that it reads one texel
// instead of the normal and the pyramid, and divides for no linear depth.
// x: the encoded normal's x and y as halves; y: its z as a half, the tag
// bits above; z: the pyramid's depth (mip 0); w: its linear depth, both as
// float bits.

uvec4 pack_guide(vec3 encoded_normal, uint bits, float depth, float linear_depth) {
    return uvec4(packHalf2x16(encoded_normal.xy), packHalf2x16(vec2(encoded_normal.z, 0.0)) | (bits << 16),
                 floatBitsToUint(depth), floatBitsToUint(linear_depth));
}

// The encoded normal (world normal x 0.5 + 0.5) as stored.
vec3 guide_encoded_normal(uvec4 g) { return vec3(unpackHalf2x16(g.x), unpackHalf2x16(g.y).x); }
uint guide_tag_bits(uvec4 g) { return g.y >> 16; }
float guide_depth(uvec4 g) { return uintBitsToFloat(g.z); }
float guide_linear_depth(uvec4 g) { return uintBitsToFloat(g.w); }
