#version 450
#extension GL_EXT_samplerless_texture_functions : require
// This frame's filtered result blended with last frame's at the pixel's
// previous place, the history clamped into the colour range of the 3 x 3
// neighbourhood. History is dropped where the pixel was outside the view,
// was another surface (depth changed), is not finite, or moved too fast.
// Only colour is blended: the alpha (coverage or visibility) is current.

#include "ssgi_common.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) uniform texture2D motion_vector_tex;
layout(set = 0, binding = 1) uniform texture2D raw_depth;
layout(set = 0, binding = 2) uniform texture2D radiance_tex;
layout(set = 0, binding = 3) uniform texture2D prev_radiance_tex;
layout(std430, set = 0, binding = 4) readonly buffer DenoiseTileList { uint denoise_tile_list[]; };
layout(set = 0, binding = 5) uniform texture2D surface_tags_tex;
layout(set = 0, binding = 6, RADIANCE_FORMAT) uniform writeonly image2D combine_radiance_tex;
layout(std430, set = 0, binding = 7) readonly buffer RayCounters { uint ray_counters[]; };
layout(set = 0, binding = 8) uniform texture2D prev_depth;

#if defined(INDIRECT_RAY)
const uint RAY_TAG = TAG_DIFFUSE;
#elif defined(GLOSSY_RAY)
const uint RAY_TAG = TAG_GLOSSY;
#else
const uint RAY_TAG = TAG_MIRROR;
#endif

#include "ssgi_tiles.glsl"

void main() {
    ivec2 p;
    if (!tile_pixel(p)) return;
    if ((tag_bits(texelFetch(surface_tags_tex, p, 0).r) & RAY_TAG) == 0u) return;
    ivec2 g = p + viewport_origin();
    vec2 velocity = texelFetch(motion_vector_tex, g, 0).rg;
    float zc = texelFetch(raw_depth, g, 0).r;
    if (zc <= 0.0) {
        imageStore(combine_radiance_tex, p, vec4(0.0));
        return;
    }

    vec4 centre = vec4(0.0);
    vec3 m1 = vec3(0.0), m2 = vec3(0.0);
    ivec2 last = viewport_extent() - 1;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec4 c = texelFetch(radiance_tex, clamp(p + ivec2(x, y), ivec2(0), last), 0);
            if (!is_finite_vec4(c)) c = vec4(0.0);
            if (x == 0 && y == 0) centre = c;
            m1 += c.rgb;
            m2 += c.rgb * c.rgb;
        }
    }
    vec3 mean = m1 / 9.0;
    vec3 deviation = sqrt(max(vec3(0.0), m2 / 9.0 - mean * mean));
    vec3 box_min = min(mean - deviation, centre.rgb);
    vec3 box_max = max(mean + deviation, centre.rgb);

    vec2 uv = (vec2(p) + 0.5) * ssgiSettings.viewport_size.zw;
    vec2 previous_uv = uv - velocity;
    if (!is_finite_vec2(previous_uv) || any(lessThan(previous_uv, vec2(0.0))) || any(greaterThanEqual(previous_uv, vec2(1.0)))) {
        imageStore(combine_radiance_tex, p, centre);
        return;
    }
    ivec2 pp = ivec2(floor(previous_uv * ssgiSettings.viewport_size.xy));
    float zp = texelFetch(prev_depth, pp + viewport_origin(), 0).r;
    if (zp <= 0.0) {
        imageStore(combine_radiance_tex, p, centre);
        return;
    }
    float lp = linear_eye_depth(zp), lc = linear_eye_depth(zc);
    if (abs(lc - lp) > max(0.01, 0.02 * max(lp, lc))) {
        imageStore(combine_radiance_tex, p, centre);
        return;
    }
    vec4 history = texelFetch(prev_radiance_tex, pp, 0);
    if (!is_finite_vec4(history)) {
        imageStore(combine_radiance_tex, p, centre);
        return;
    }
    vec3 clamped = clamp(history.rgb, box_min, box_max);
    float blend = clamp(0.5 * (1.0 - 2.0 * length(velocity)), 0.0, 1.0);
    imageStore(combine_radiance_tex, p, vec4(mix(centre.rgb, clamped, blend), centre.a));
}
