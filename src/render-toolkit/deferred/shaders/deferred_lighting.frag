#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Lights one pixel of the G-buffer with the forward pass's lighting; the
// SSAO or SSGI results join as their defines say. Integer-pixel loads only.

#define VIEW_ONLY
// Set 0 holds the view's shadow maps.
#define SHADOW_MAPS
#include "render/view.glsl"
#include "render/pbr_shading.glsl"
#include "render/gbuffer.glsl"
#include "render/tonemapping.glsl"
#include "render/fog.glsl"

layout(set = 1, binding = 0) uniform utexture2D gbuffer;
layout(set = 1, binding = 1) uniform texture2D depth_texture;
layout(set = 1, binding = 2) uniform utexture2D skipped_lights;

#ifdef SCREEN_SPACE_GLOBAL_ILLUMINATION
layout(set = 3, binding = 0) uniform texture2D radiance_tex;
layout(set = 3, binding = 1) uniform texture2D ao_tex;
layout(set = 3, binding = 2) uniform SsgiSettings {
    uint resolution_scale;
    uint num_ray;
    uint num_step;
    float thickness;
    float intensity;
    uint gi_denoise_offset;
    uint r_num_step;
    uint r_denoise_offset;
    vec4 target_size;
    vec4 viewport_size;
} ssgi;
#elif defined(SCREEN_SPACE_AMBIENT_OCCLUSION)
layout(set = 3, binding = 0) uniform texture2D ssao_texture;
#endif

layout(push_constant) uniform Lighting {
    mat4 world_from_clip;
    vec4 viewport;  // x, y, width, height in pixels
} lighting;

layout(location = 0) out vec4 out_color;
#ifdef SCREEN_SPACE_GLOBAL_ILLUMINATION
layout(location = 1) out vec4 out_radiance;
#endif

// Ambient occlusion with the light of the bounces off a surface of this colour.
vec3 ssao_multibounce(float ao, vec3 c) {
    vec3 a = 2.0404 * c - 0.3324;
    vec3 b = -4.7951 * c + 0.6417;
    vec3 d = 2.7552 * c + 0.6903;
    return max(vec3(ao), ((ao * a + b) * ao + d) * ao);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    bool unlit;
    uvec4 texel = texelFetch(gbuffer, p, 0);
    Surface s = unpack_gbuffer(texel, unlit);
    s.skipped_lights = texelFetch(skipped_lights, p, 0).xyz;
    float depth = texelFetch(depth_texture, p, 0).r;
    vec2 ndc = vec2((gl_FragCoord.x - lighting.viewport.x) / lighting.viewport.z * 2.0 - 1.0,
                    1.0 - (gl_FragCoord.y - lighting.viewport.y) / lighting.viewport.w * 2.0);
    vec4 world = lighting.world_from_clip * vec4(ndc, depth, 1.0);
    vec3 position = world.xyz / world.w;
    vec3 v = view.view_back.w > 0.0 ? view.view_back.xyz : normalize(view.camera_position_exposure.xyz - position);
#ifdef SCREEN_SPACE_GLOBAL_ILLUMINATION
    vec4 radiance = texelFetch(radiance_tex, p, 0);
#endif

    vec4 color;
    if (!unlit) {
#ifdef SCREEN_SPACE_GLOBAL_ILLUMINATION
        float ao = s.metallic > 0.0 ? 1.0 : texelFetch(ao_tex, p, 0).x;
        s.occlusion = min(s.occlusion, ssao_multibounce(ao, s.base));
#elif defined(SCREEN_SPACE_AMBIENT_OCCLUSION)
        float ao = texelFetch(ssao_texture, p, 0).r;
        s.occlusion = min(s.occlusion, ssao_multibounce(ao, s.base));
#endif
        color = vec4(light_surface(s, position, v), 1.0);
    } else {
        color = vec4(s.base, 1.0);
    }

#ifdef SCREEN_SPACE_GLOBAL_ILLUMINATION
    out_radiance = color + radiance;
    if (ssgi.intensity > 0.0) color += radiance * ssgi.intensity;
#endif
#ifdef DISTANCE_FOG
    if (!gbuffer_fog_off(texel)) color.rgb = view_fog(color.rgb, position);
#endif
#ifdef TONEMAP_IN_SHADER
    color.rgb = tonemap(color.rgb);
#endif
#ifdef DEBAND_DITHER
    // Half a step of 8 bits of noise, fixed per pixel.
    float noise = fract(sin(dot(vec2(p), vec2(12.9898, 78.233))) * 43758.5453);
    color.rgb += (noise - 0.5) / 255.0;
#endif
#ifdef SRGB_ENCODE
    color.rgb = srgb_encode(clamp(color.rgb, 0.0, 1.0));
#endif
    out_color = color;
}
