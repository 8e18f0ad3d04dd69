#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The traced samples of nearby blocks gathered into every tagged pixel at
// full resolution. Indirect light (INDIRECT_RAY) weighs its nine taps by
// depth and normal likeness; reflections (GLOSSY_RAY, or mirror without
// it) widen the kernel with roughness and weigh each tap by how likely
// its ray is for this pixel over the pdf it was traced with.

#include "ssgi_common.glsl"
#include "ssgi_ggx.glsl"
#include "ssgi_surface_guide.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 64) in;

#ifdef INDIRECT_RAY
layout(set = 0, binding = 0) uniform utexture2D surface_guide;
layout(set = 0, binding = 1) uniform texture2D radiance_tex;
layout(set = 0, binding = 2) uniform texture2D blue_noise;
layout(std430, set = 0, binding = 3) readonly buffer DenoiseTileList { uint denoise_tile_list[]; };
layout(set = 0, binding = 4) uniform texture2D surface_tags_tex;
layout(set = 0, binding = 5, RADIANCE_FORMAT) uniform writeonly image2D ssid;
layout(std430, set = 0, binding = 6) readonly buffer RayCounters { uint ray_counters[]; };
const uint RAY_TAG = TAG_DIFFUSE;
#else
layout(set = 0, binding = 0) uniform texture2D normals;
layout(set = 0, binding = 1) uniform texture2D hi_z_depth;
layout(set = 0, binding = 2) uniform texture2D radiance_tex;
layout(set = 0, binding = 3) uniform texture2D blue_noise;
layout(std430, set = 0, binding = 4) readonly buffer DenoiseTileList { uint denoise_tile_list[]; };
layout(set = 0, binding = 5) uniform texture2D surface_tags_tex;
layout(set = 0, binding = 6) uniform texture2D pdf_tex;
layout(set = 0, binding = 7, RADIANCE_FORMAT) uniform writeonly image2D ssr;
layout(std430, set = 0, binding = 8) readonly buffer RayCounters { uint ray_counters[]; };
#ifdef GLOSSY_RAY
const uint RAY_TAG = TAG_GLOSSY;
#else
const uint RAY_TAG = TAG_MIRROR;
#endif
#endif

#include "ssgi_tiles.glsl"

#ifdef INDIRECT_RAY

bool tagged(uvec4 guide) { return (guide_tag_bits(guide) & RAY_TAG) != 0u; }

void main() {
    ivec2 p;
    if (!tile_pixel(p)) return;
    if ((tag_bits(texelFetch(surface_tags_tex, p, 0).r) & RAY_TAG) == 0u) {
        imageStore(ssid, p, vec4(0.0));
        return;
    }
    uvec4 centre = texelFetch(surface_guide, p, 0);
    if (guide_depth(centre) <= 0.0) {
        imageStore(ssid, p, vec4(0.0));
        return;
    }
    int s = int(ssgiSettings.resolution_scale);
    if (s == 1) {
        imageStore(ssid, p, texelFetch(radiance_tex, p, 0));
        return;
    }
    float centre_depth = guide_linear_depth(centre);
    vec3 centre_normal = guide_encoded_normal(centre) * 2.0 - 1.0;
    ivec2 block = p / s;
    ivec2 last_block = traced_extent() - 1;
    vec2 noise = texelFetch(blue_noise, p % 64, 0).yw + sample_data.offset;

    const uint TAPS = 9u;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (uint k = 0u; k < TAPS; ++k) {
        ivec2 shift = ivec2(floor((fract(hammersley_2d(k, TAPS) + noise) - 0.5) * 8.0 + 0.5));
        ivec2 c = clamp(block + shift, ivec2(0), last_block);
        ivec2 q = traced_pixel_of_block(c, s);
        // The tap's reads are issued together, so that their misses overlap.
        uvec4 guide = texelFetch(surface_guide, q, 0);
        vec4 colour = texelFetch(radiance_tex, c, 0);
        if (!tagged(guide)) continue;
        vec3 normal = guide_encoded_normal(guide) * 2.0 - 1.0;
        float depth = guide_linear_depth(guide);
        float w = exp2(-2.0 * abs(centre_depth - depth) - 4.0 * (1.0 - max(dot(centre_normal, normal), 0.0)));
        sum += colour * w;
        total += w;
    }
    imageStore(ssid, p, sum * safe_rcp(total));
}

#else

bool tagged(vec4 packed_normal) { return (uint(packed_normal.a) & RAY_TAG) != 0u; }

void main() {
    ivec2 p;
    if (!tile_pixel(p)) return;
    uint tag = uint(texelFetch(surface_tags_tex, p, 0).r);
    if (((tag >> 8) & RAY_TAG) == 0u) return;
    float roughness = float(tag & 255u) / 255.0;
    float a = clamp(roughness, MIN_PERCEPTUAL_ROUGHNESS, 1.0);
    a *= a;
    float d = texelFetch(hi_z_depth, p, 0).r;
    if (d <= 0.0) {
        imageStore(ssr, p, vec4(0.0));
        return;
    }
    vec2 uv = (vec2(p) + 0.5) * ssgiSettings.viewport_size.zw;
    vec3 vP = screen_point_to_view(d, uv);
    vec3 vV = normalize(-vP);
    vec3 wN = texelFetch(normals, p, 0).rgb * 2.0 - 1.0;
    vec3 vN = world_dir_to_view(wN);
    vec3 wV = normalize(camera_position() - screen_point_to_world(d, uv));
    vec3 vt = to_basis(wN, wV);

    vec2 noise = texelFetch(blue_noise, p % 64, 0).yw + sample_data.offset.yy;
    float phi = clamp(roughness * 8.0, 0.0, 1.0);
    uint taps = 1u + uint(15.0 * phi + 0.5);
    float filter_size = 12.0 * sqrt(phi);
    int s = int(ssgiSettings.resolution_scale);
    if (s > 1) {
        filter_size = max(filter_size, 3.0);
        taps = max(taps, 5u);
    }
    ivec2 block = p / s;
    ivec2 last_block = traced_extent() - 1;

    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (uint k = 0u; k < taps; ++k) {
        vec2 u = fract(hammersley_2d(k, taps) + noise);
#ifdef GLOSSY_RAY
        vec2 offset = (u * 2.0 - 1.0) * filter_size;
#else
        vec2 offset = (u - 0.5) * filter_size;
#endif
        ivec2 c = clamp(block + ivec2(floor(offset + 0.5)), ivec2(0), last_block);
        ivec2 q = traced_pixel_of_block(c, s);
        // The tap's reads are issued together, so that their misses overlap.
        vec4 packed_normal = texelFetch(normals, q, 0);
        float depth_q = texelFetch(hi_z_depth, q, 0).r;
        vec4 colour = texelFetch(radiance_tex, c, 0);
        vec4 ray = texelFetch(pdf_tex, c, 0);
        if (!tagged(packed_normal)) continue;
        float inverse_pdf = ray.w;
        if (inverse_pdf <= 0.0 || !is_finite_f32(inverse_pdf) || !is_finite_vec3(ray.xyz) || !is_finite_vec4(colour)) continue;

        vec3 normal_q = world_packed_nrm_to_view(packed_normal.rgb);
        float bilateral = exp2(-4.0 * abs(d - depth_q) - 4.0 * (1.0 - max(dot(vN, normal_q), 0.0)));
        vec3 h = vV + ray.xyz;
        float h2 = dot(h, h);
        if (!is_finite_f32(h2) || h2 <= 1e-12) continue;
        float n_dot_h = max(0.0, dot(vN, h * inversesqrt(h2)));
        if (n_dot_h <= 0.0) continue;
        float pdf = bounded_vndf_pdf(vt, n_dot_h, a);
        if (pdf <= 0.0 || !is_finite_f32(pdf)) continue;
        float w = max(0.0, pdf * inverse_pdf) * bilateral;
        sum += colour * w;
        total += w;
    }
    imageStore(ssr, p, sum * safe_rcp(total));
}

#endif
