#version 450
// This pass binds the shadow maps in set 0.
#define SHADOW_MAPS
#include "view.glsl"
#include "pbr_shading.glsl"

// Variants by defines: the rasteriser runs both sides of a branch, so each
// texture and feature a material does not use is compiled out.

#ifdef FRAGMENT_LISTS
// Fragments hidden by the opaque depth must not reach the lists.
layout(early_fragment_tests) in;
#include "fragment_lists.glsl"
#include "fragment_append.glsl"
#endif
#ifdef TRANSMISSION
#include "transmission.glsl"
#endif

layout(location = 0) in vec3 world_position;
layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec2 uv;
#ifdef VERTEX_TANGENTS
layout(location = 3) in vec4 world_tangent;
#endif

layout(location = 4) flat in uint record;

layout(location = 0) out vec4 out_color;

void main() {
#ifdef VERTEX_TANGENTS
    vec4 tangent = world_tangent;
#else
    vec4 tangent = vec4(0.0);
#endif
    vec3 v = view.view_back.w > 0.0 ? view.view_back.xyz : normalize(view.camera_position_exposure.xyz - world_position);
#ifdef TRANSMISSION
    vec4 color = shade_transmissive(draws.records[record], world_position, world_normal, uv, tangent, v);
#else
    vec4 color = shade_standard(draws.records[record], world_position, world_normal, uv, tangent, v);
#endif
#ifdef FRAGMENT_LISTS
    // The pipeline writes no colour: the lists are blended after the pass.
    append_fragment(color);
    out_color = vec4(0.0);
#else
    out_color = color;
#endif
}
