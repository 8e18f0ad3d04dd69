#version 450
// Rewrites one output texture into world-major order: tile by tile, each
// tile row by row, channels interleaved. One invocation per texel.
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

#ifdef SEGMENTATION
layout(std430, set = 0, binding = 0) buffer Data { uint data[]; };
layout(set = 0, binding = 1) uniform utexture2D input_texture;
#else
layout(std430, set = 0, binding = 0) buffer Data { float data[]; };
layout(set = 0, binding = 1) uniform texture2D input_texture;
#endif
#ifdef RGBDEPTH
layout(set = 0, binding = 2) uniform texture2D depth_texture;
#endif

layout(std140, set = 1, binding = 0) uniform LinearizationUniform {
    uint batch_resolution;
    uint tile_width;
    uint tile_height;
    uint texture_width;
    uint texture_height;
} linearization_para;

#if defined(RGBA) || defined(RGBDEPTH)
const uint CHANNELS = 4u;
#elif defined(RGB)
const uint CHANNELS = 3u;
#else
const uint CHANNELS = 1u;
#endif

void main() {
    const uvec2 p = gl_GlobalInvocationID.xy;
    const uint tile_width = linearization_para.tile_width;
    const uint tile_height = linearization_para.tile_height;
    if (p.x >= linearization_para.texture_width || p.y >= linearization_para.texture_height) return;
    const uint tile_index = p.x / tile_width + (p.y / tile_height) * linearization_para.batch_resolution;
    const uint local_index = p.x % tile_width + (p.y % tile_height) * tile_width;
    const uint at = (tile_index * tile_width * tile_height + local_index) * CHANNELS;
    const ivec2 texel = ivec2(p);
#ifdef SEGMENTATION
    data[at] = texelFetch(input_texture, texel, 0).r;
#else
    const vec4 value = texelFetch(input_texture, texel, 0);
#if defined(LINEARDEPTH)
    data[at] = value.r;
#else
    data[at] = value.r;
    data[at + 1u] = value.g;
    data[at + 2u] = value.b;
#if defined(RGBA)
    data[at + 3u] = value.a;
#elif defined(RGBDEPTH)
    data[at + 3u] = texelFetch(depth_texture, texel, 0).r;
#endif
#endif
#endif
}
