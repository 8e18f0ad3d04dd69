#version 450
#include "view.glsl"

// The prepass of a view drawn through phases: depth; with NORMALS the
// view-space unit normal (xyz; w 0); with GBUFFER the material packed for
// deferred lighting (gbuffer.glsl), normal maps applied, and the lights
// its mesh skips (the draw record's `skipped_lights`); with
// MOTION_VECTORS the fragment's uv now minus its uv in the previous frame.
// Same vertex stage as the forward pass.

#ifdef GBUFFER
#include "pbr_shading.glsl"
#include "gbuffer.glsl"
#elif defined(ALPHA_MASK) && defined(BASE_COLOR_TEXTURE)
layout(set = 2, binding = 0) uniform sampler2D base_color_texture;
#endif

layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec2 uv;
#if defined(GBUFFER) && defined(VERTEX_TANGENTS)
layout(location = 3) in vec4 world_tangent;
#endif
layout(location = 4) flat in uint record;

#if defined(NORMALS) || defined(MOTION_VECTORS)
layout(push_constant) uniform Prepass {
    mat4 view_from_world;
    mat4 previous_clip_from_world;
} prepass;
#endif
#ifdef NORMALS
layout(location = 0) out vec4 out_normal;
#endif
#ifdef MOTION_VECTORS
layout(location = 5) in vec4 clip;
layout(location = 6) in vec4 previous_clip;
layout(location = MOTION_VECTORS_LOCATION) out vec2 out_motion;
#endif
#ifdef GBUFFER
layout(location = GBUFFER_LOCATION) out uvec4 out_gbuffer;
layout(location = SKIPPED_LIGHTS_LOCATION) out uvec4 out_skipped_lights;
#endif

void main() {
#ifdef GBUFFER
#ifdef VERTEX_TANGENTS
    vec4 tangent = world_tangent;
#else
    vec4 tangent = vec4(0.0);
#endif
    Surface s = standard_surface(draws.records[record], world_normal, uv, tangent);
#ifdef UNLIT
    out_gbuffer = pack_gbuffer(s, true, DEFERRED_LIGHTING_ID);
#else
    out_gbuffer = pack_gbuffer(s, false, DEFERRED_LIGHTING_ID);
#endif
#ifdef FOG_OFF
    out_gbuffer.w |= 1u << 31;
#endif
    out_skipped_lights = uvec4(s.skipped_lights, 0u);
#elif defined(ALPHA_MASK)
    vec4 base = draws.records[record].base_color;
#ifdef BASE_COLOR_TEXTURE
    base *= texture(base_color_texture, uv, view.material.x);
#endif
    if (base.a < draws.records[record].params.w) discard;
#endif
#ifdef NORMALS
    vec3 n = normalize(world_normal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    out_normal = vec4(normalize(mat3(prepass.view_from_world) * n), 0.0);
#endif
#ifdef MOTION_VECTORS
    // Clip y is up, uv y down.
    out_motion = (clip.xy / clip.w - previous_clip.xy / previous_clip.w) * vec2(0.5, -0.5);
#endif
}
