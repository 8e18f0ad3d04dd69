#version 450
#include "view.glsl"

// The prepass of a view drawn through phases: depth, and with NORMALS the
// view-space unit normal (xyz; w 0). Same vertex stage as the forward pass.

#if defined(ALPHA_MASK) && defined(BASE_COLOR_TEXTURE)
layout(set = 2, binding = 0) uniform sampler2D base_color_texture;
#endif

layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec2 uv;
layout(location = 4) flat in uint record;

#ifdef NORMALS
layout(push_constant) uniform Prepass {
    mat4 view_from_world;
} prepass;
layout(location = 0) out vec4 out_normal;
#endif

void main() {
#ifdef ALPHA_MASK
    vec4 base = draws.records[record].base_color;
#ifdef BASE_COLOR_TEXTURE
    base *= texture(base_color_texture, uv);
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
}
