#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One axis of a separable edge-aware blur: taps at multiples of the
// record's step on both sides, weighted by a Gaussian in taps, depth
// likeness and normal likeness; neighbours turned more than 60 degrees
// away, untagged or not finite are left out. Reflections keep their
// coverage (alpha) unfiltered.

#include "ssgi_common.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) uniform texture2D normals;
layout(set = 0, binding = 1) uniform texture2D hi_z_depth;
layout(set = 0, binding = 2) uniform texture2D noise_radiance_tex;
layout(std430, set = 0, binding = 3) readonly buffer DenoiseTileList { uint denoise_tile_list[]; };
layout(set = 0, binding = 4, RADIANCE_FORMAT) uniform writeonly image2D radiance_tex;
layout(std430, set = 0, binding = 5) readonly buffer RayCounters { uint ray_counters[]; };
layout(set = 2, binding = 0) uniform DenoiseParams {
    ivec2 radius;
    int range;
} denoise_params;

#if defined(INDIRECT_RAY)
const uint RAY_TAG = TAG_DIFFUSE;
#elif defined(GLOSSY_RAY)
const uint RAY_TAG = TAG_GLOSSY;
#else
const uint RAY_TAG = TAG_MIRROR;
#endif

#include "ssgi_tiles.glsl"

struct Tap {
    vec4 colour;
    vec3 normal;
    float depth;
    bool usable;
};

Tap tap_at(ivec2 q) {
    Tap tap;
    vec4 n = texelFetch(normals, q, 0);
    float z = texelFetch(hi_z_depth, q, 0).r;
    tap.colour = texelFetch(noise_radiance_tex, q, 0);
    tap.normal = n.rgb * 2.0 - 1.0;
    tap.depth = linear_eye_depth(z);
    tap.usable = (uint(n.a) & RAY_TAG) != 0u && z > 0.0 && is_finite_f32(tap.depth) && is_finite_vec4(tap.colour);
    return tap;
}

void main() {
    ivec2 p;
    if (!tile_pixel(p)) return;
    float z = texelFetch(hi_z_depth, p, 0).r;
    vec4 input_colour = texelFetch(noise_radiance_tex, p, 0);
    if (z <= 0.0) {
        imageStore(radiance_tex, p, input_colour);
        return;
    }
    if ((uint(texelFetch(normals, p, 0).a) & RAY_TAG) == 0u) return;

    Tap centre = tap_at(p);
    vec4 result = vec4(0.0);
    if (centre.usable) {
        vec4 sum = centre.colour;
        float total = 1.0;
        float sigma = float(denoise_params.range) * 0.1;
        ivec2 last = viewport_extent() - 1;
        for (int side = -1; side <= 1; side += 2) {
            for (int t = 1; t <= denoise_params.range / 2; ++t) {
                Tap tap = tap_at(clamp(p + side * t * denoise_params.radius, ivec2(0), last));
                if (!tap.usable) continue;
                float c = max(dot(centre.normal, tap.normal), 0.0);
                if (c < 0.5) continue;
                float w = exp2(-float(t * t) / (2.0 * sigma * sigma) - abs(centre.depth - tap.depth) - 4.0 * (1.0 - c));
                sum += tap.colour * w;
                total += w;
            }
        }
        result = sum * safe_rcp(total);
    }
#ifdef INDIRECT_RAY
    imageStore(radiance_tex, p, result);
#else
    imageStore(radiance_tex, p, vec4(result.rgb, input_colour.a));
#endif
}
