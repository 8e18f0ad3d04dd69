#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The composite that deferred lighting adds: indirect diffuse light times
// the dielectric albedo, plus the reflections weighted by an analytic
// environment BRDF, with the reflection miss ratio in alpha; and the
// indirect visibility as ambient occlusion (1 for metals, which get no
// diffuse light). Written at render-target pixels.

#include "ssgi_common.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#define OCCLUSION_FORMAT r16f
#else
#define RADIANCE_FORMAT rgba32f
#define OCCLUSION_FORMAT r32f
#endif

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D depths;
// The view-space unit normal of the normal prepass.
layout(set = 0, binding = 1) uniform texture2D normals;
layout(set = 0, binding = 2) uniform texture2D irradiance_tex;
layout(set = 0, binding = 3) uniform texture2D radiance_tex;
// The deferred G-buffer: base colour and roughness bytes in x, metallic
// and reflectance the first two bytes of z.
layout(set = 0, binding = 4) uniform utexture2D deferred_prepass_tex;
layout(set = 0, binding = 5, RADIANCE_FORMAT) uniform writeonly image2D ssgi;
layout(set = 0, binding = 6, OCCLUSION_FORMAT) uniform writeonly image2D ssao;

vec2 environment_brdf(float a, float n_dot_v) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 k = a * c0 + c1;
    float a004 = min(k.x * k.x, exp2(-9.28 * n_dot_v)) * k.x + k.y;
    return vec2(-1.04, 1.04) * a004 + k.zw;
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (!inside_viewport(p)) return;
    ivec2 g = p + viewport_origin();
    float depth = texelFetch(depths, g, 0).r;
    if (depth <= 0.0) {
        imageStore(ssgi, g, vec4(0.0));
        imageStore(ssao, g, vec4(0.0));
        return;
    }
    uvec4 gbuffer = texelFetch(deferred_prepass_tex, g, 0);
    vec4 base = unpackUnorm4x8(gbuffer.x);
    vec4 material = unpackUnorm4x8(gbuffer.z);
    float metallic = material.x;
    float reflectance = material.y;
    float dielectric = 1.0 - metallic;
    vec3 albedo = pow(base.rgb, vec3(2.2));

    vec4 irradiance = texelFetch(irradiance_tex, p, 0);
    vec4 reflection = texelFetch(radiance_tex, p, 0);

    vec3 N = normalize(mat3(view.world_from_view) * texelFetch(normals, g, 0).xyz);
    vec3 V;
    if (view.clip_from_view[3][3] == 1.0) {
        V = normalize(vec3(view.clip_from_world[0][2], view.clip_from_world[1][2], view.clip_from_world[2][2]));
    } else {
        vec2 uv = (vec2(p) + 0.5) * ssgiSettings.viewport_size.zw;
        V = normalize(camera_position() - screen_point_to_world(depth, uv));
    }
    float n_dot_v = max(dot(N, V), 0.0001);
    float a = clamp(base.a, MIN_PERCEPTUAL_ROUGHNESS, 1.0);
    a *= a;
    vec3 f0 = 0.16 * reflectance * reflectance * dielectric + albedo * metallic;
    vec2 brdf = environment_brdf(a, n_dot_v);

    vec3 colour = irradiance.rgb * dielectric * albedo + reflection.rgb * (f0 * brdf.x + brdf.y);
    imageStore(ssgi, g, vec4(colour, 1.0 - reflection.a));
    imageStore(ssao, g, vec4(dielectric > 0.0 ? irradiance.a : 1.0));
}
