#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One reflection ray per compacted pixel, marched through the depth
// pyramid in (u, v, depth) space: cells double while the ray passes in
// front of them and halve on a candidate, down to single texels. A mirror
// surface (MIRROR_RAY) reflects about its normal; a rough one (GLOSSY_RAY)
// samples a GGX microfacet and keeps the ray's reciprocal pdf for the
// spatial pass. The colour is last frame's light reprojected, at the hit.

#include "ssgi_common.glsl"
#include "ssgi_ggx.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) uniform texture2D normals;
layout(set = 0, binding = 1) uniform texture2D hi_z_depth;
layout(set = 0, binding = 2) uniform texture2D radiance_tex;
layout(set = 0, binding = 3) uniform texture2D blue_noise;
layout(std430, set = 0, binding = 4) readonly buffer ExtractTags { uint extract_tags[]; };
layout(std430, set = 0, binding = 5) readonly buffer RayList { uint ray_list[]; };
layout(std430, set = 0, binding = 6) readonly buffer RayCounters { uint ray_counters[]; };
layout(set = 0, binding = 7, RADIANCE_FORMAT) uniform writeonly image2D ssr;
layout(set = 0, binding = 8, RADIANCE_FORMAT) uniform writeonly image2D pdf_tex;

#ifdef GLOSSY_RAY
const int TOP_LEVEL = 6;
#else
const int TOP_LEVEL = 4;
#endif

void main() {
    uint t = group_index_of(gl_WorkGroupID, gl_NumWorkGroups) * GROUP_SIZE + gl_LocalInvocationIndex;
    if (t >= ray_counters[0]) return;
    ivec2 p = unpack_packed_coord(ray_list[t]);
    ivec2 traced = p / int(ssgiSettings.resolution_scale);
    vec2 size = ssgiSettings.viewport_size.xy;
    vec2 uv = (vec2(p) + 0.5) * ssgiSettings.viewport_size.zw;
    float roughness = float(extract_tags[t] & 255u) / 255.0;
    float a = clamp(roughness, MIN_PERCEPTUAL_ROUGHNESS, 1.0);
    a *= a;

    float d = texelFetch(hi_z_depth, p, 0).r;
    if (d <= 0.0) {
        imageStore(ssr, traced, vec4(0.0));
        return;
    }
    vec3 vP = screen_point_to_view(d, uv);
    vec3 wN = texelFetch(normals, p, 0).rgb * 2.0 - 1.0;
    vec3 vN = world_dir_to_view(wN);
    vec3 vV = normalize(-vP);
    vec3 ndc = vec3(uv_to_ndc(uv), d);
    vec3 wP = screen_point_to_world(d, uv);
    vec3 wV = normalize(camera_position() - wP);
    vec4 n = sample_blue_noise(blue_noise, p);

    vec3 R;
    float inverse_pdf;
#ifdef GLOSSY_RAY
    vec3 L = sample_ggx_reflection(wN, wV, a, n.xy);
    vec3 h = wV + L;
    float h2 = dot(h, h);
    if (!is_finite_vec3(L) || !is_finite_f32(h2) || h2 <= 1e-12) {
        imageStore(ssr, traced, vec4(0.0));
        imageStore(pdf_tex, traced, vec4(0.0));
        return;
    }
    float n_dot_h = max(0.0, dot(wN, h * inversesqrt(h2)));
    float pdf = bounded_vndf_pdf(to_basis(wN, wV), n_dot_h, a);
    inverse_pdf = pdf > 0.0 && is_finite_f32(pdf) ? min(1.0 / pdf, 65504.0) : 0.0;
    R = world_dir_to_view(L);
#else
    R = reflect(-vV, vN);
    inverse_pdf = 1e-6;
#endif

    float jitter = interleaved_gradient_noise(vec2(p), 5.0, sample_data.offset.x);

    vec3 start = vec3(uv, depth_view_to_ndc(vP.z));
    vec3 D = normalize(view_point_to_ndc(vP + R) - ndc);
    bool vertical = abs(D.x) * size.x < abs(D.y) * size.y;
    float step_length = vertical ? 2.0 / size.y : 2.0 / size.x;
    D.y = -D.y;
    D.xy *= 0.5;

    vec3 q = start + D * step_length * 0.5;
    float f = clamp(roughness * 2.0 - 0.4, 0.0, 1.0);
    int level = int(floor(f * 4.0));
    bool hit = false;
    // A flag rather than a break: lavapipe's compiler crashes on a break out of this loop.
    bool marching = true;
    for (uint i = 0u; marching && i <= ssgiSettings.r_num_step; ++i) {
        int lod = min(int(floor(log2(1.0 + float(i)) * f)), TOP_LEVEL);
        float cell = step_length * exp2(float(level));
        vec3 next = q + D * (cell + step_length * jitter);
        if (next.x >= 1.0 || next.y >= 1.0 || next.x <= 0.0 || next.y <= 0.0) {
            marching = false;
        } else {
            ivec2 texel = ivec2(floor(next.xy * size / exp2(float(lod))));
            float z = texelFetch(hi_z_depth, texel, lod).r + DEPTH_BIAS;
            if (z < next.z) {
                // In front of every surface of the cell: a coarser cell next.
                level = min(TOP_LEVEL, level + 1);
                q = next;
            } else if (--level < 0) {
                // A candidate at single texels.
                q = next;
                float delta = next.z - z;
                float delta_view = linear_eye_depth(next.z) - linear_eye_depth(z);
                hit = delta_view > 0.0 && (delta_view < ssgiSettings.thickness || abs(delta) < abs(D.z) * cell * 4.0);
                marching = !hit;
                level = 0;
            }
        }
    }

    ivec2 c = ivec2(floor(q.xy * size));
    // A surface turned away from the ray cannot be what it sees.
    if (dot(-R, world_packed_nrm_to_view(texelFetch(normals, c, 0).rgb)) < 0.0) hit = false;
    vec3 colour = hit ? texelFetch(radiance_tex, c, 0).rgb : vec3(0.0);
    imageStore(ssr, traced, vec4(min(colour, vec3(PI)), hit ? 1.0 : 0.0));
    imageStore(pdf_tex, traced, vec4(R, inverse_pdf));
}
