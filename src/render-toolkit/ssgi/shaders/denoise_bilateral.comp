#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One axis of a separable edge-aware blur: taps at multiples of the
// record's step on both sides, weighted by a Gaussian in taps, depth
// likeness and normal likeness; neighbours turned more than 60 degrees
// away, untagged or not finite are left out. Reflections keep their
// coverage (alpha) unfiltered.

#include "ssgi_common.glsl"
#include "ssgi_surface_guide.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) uniform utexture2D surface_guide;
layout(set = 0, binding = 1) uniform texture2D noise_radiance_tex;
layout(std430, set = 0, binding = 2) readonly buffer DenoiseTileList { uint denoise_tile_list[]; };
layout(set = 0, binding = 3, RADIANCE_FORMAT) uniform writeonly image2D radiance_tex;
layout(std430, set = 0, binding = 4) readonly buffer RayCounters { uint ray_counters[]; };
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
    bool sky;
    bool tagged;
    bool usable;
};

Tap tap_at(ivec2 q) {
    Tap tap;
    uvec4 g = texelFetch(surface_guide, q, 0);
    tap.colour = texelFetch(noise_radiance_tex, q, 0);
    tap.normal = guide_encoded_normal(g) * 2.0 - 1.0;
    tap.depth = guide_linear_depth(g);
    tap.sky = guide_depth(g) <= 0.0;
    tap.tagged = (guide_tag_bits(g) & RAY_TAG) != 0u;
    tap.usable = tap.tagged && !tap.sky && is_finite_f32(tap.depth) && is_finite_vec4(tap.colour);
    return tap;
}

// One pixel's weighted sum, started from its own colour.
struct Blur {
    Tap centre;
    vec4 sum;
    float total;
};

Blur start_blur(Tap centre) {
    Blur blur;
    blur.centre = centre;
    blur.sum = centre.colour;
    blur.total = 1.0;
    return blur;
}

// The Gaussian's exponent for a tap `t` steps from the centre.
float gaussian_exponent(int t, float sigma) { return -float(t * t) / (2.0 * sigma * sigma); }

// Adds a tap whose distance from the centre gives the exponent `gaussian`.
void add_tap(inout Blur blur, Tap tap, float gaussian) {
    if (!tap.usable) return;
    float c = max(dot(blur.centre.normal, tap.normal), 0.0);
    if (c < 0.5) return;
    float w = exp2(gaussian - abs(blur.centre.depth - tap.depth) - 4.0 * (1.0 - c));
    blur.sum += tap.colour * w;
    blur.total += w;
}

void store_blur(ivec2 p, Blur blur) {
    vec4 result = blur.centre.usable ? blur.sum * safe_rcp(blur.total) : vec4(0.0);
#ifdef INDIRECT_RAY
    imageStore(radiance_tex, p, result);
#else
    imageStore(radiance_tex, p, vec4(result.rgb, blur.centre.colour.a));
#endif
}

// Each of the first 32 invocations blurs two pixels one step apart on a
// line of the tile, whose taps but one coincide: each texel is read once
// for both. Steps of 1, 2 or 4 pixels pair up every pixel of the line.
void main() {
    ivec2 origin;
    if (!listed_tile(origin)) return;
    uint pair = gl_LocalInvocationIndex;
    if (pair >= GROUP_SIZE / 2u) return;
    ivec2 delta = denoise_params.radius;
    bool across = delta.y == 0;
    int stride = across ? delta.x : delta.y;
    int slot = int(pair % 4u);
    int along = (slot / stride) * 2 * stride + slot % stride;
    int line = int(pair / 4u);
    ivec2 first = origin + (across ? ivec2(along, line) : ivec2(line, along));
    ivec2 second = first + delta;
    ivec2 last = viewport_extent() - 1;

    Tap first_tap = tap_at(clamp(first, ivec2(0), last));
    Tap second_tap = tap_at(clamp(second, ivec2(0), last));
    bool first_inside = inside_viewport(first), second_inside = inside_viewport(second);
    // The sky keeps its input; untagged pixels are left alone.
    if (first_inside && first_tap.sky) imageStore(radiance_tex, first, first_tap.colour);
    if (second_inside && second_tap.sky) imageStore(radiance_tex, second, second_tap.colour);
    bool first_blurs = first_inside && !first_tap.sky && first_tap.tagged;
    bool second_blurs = second_inside && !second_tap.sky && second_tap.tagged;
    if (!first_blurs && !second_blurs) return;

    // Each pixel's taps in its own order: backwards 1 to n steps, then forwards.
    float sigma = float(denoise_params.range) * 0.1;
    int taps = denoise_params.range / 2;
    Blur a = start_blur(first_tap);
    Blur b = start_blur(second_tap);
    // Tap k of one pixel is tap k + 1 of the other: each exponent is worked
    // out once per loop and carried to the next step.
    float one_step = gaussian_exponent(1, sigma);
    add_tap(b, first_tap, one_step);
    float gaussian = one_step;
    for (int k = 1; k <= taps; ++k) {
        Tap tap = tap_at(clamp(first - k * delta, ivec2(0), last));
        float next = gaussian_exponent(k + 1, sigma);
        add_tap(a, tap, gaussian);
        if (k < taps) add_tap(b, tap, next);
        gaussian = next;
    }
    add_tap(a, second_tap, one_step);
    gaussian = one_step;
    for (int k = 1; k <= taps; ++k) {
        Tap tap = tap_at(clamp(second + k * delta, ivec2(0), last));
        float next = gaussian_exponent(k + 1, sigma);
        if (k < taps) add_tap(a, tap, next);
        add_tap(b, tap, gaussian);
        gaussian = next;
    }
    if (first_blurs) store_blur(first, a);
    if (second_blurs) store_blur(second, b);
}
