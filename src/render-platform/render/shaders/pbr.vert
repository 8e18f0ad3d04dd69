#version 450
#include "view.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
#ifdef VERTEX_TANGENTS
layout(location = 3) in vec4 in_tangent;
layout(location = 3) out vec4 out_tangent;
#endif

layout(location = 0) out vec3 out_world_position;
layout(location = 1) out vec3 out_world_normal;
layout(location = 2) out vec2 out_uv;
layout(location = 4) flat out uint out_record;
#ifdef MOTION_VECTORS
layout(push_constant) uniform Prepass {
    mat4 view_from_world;
    mat4 previous_clip_from_world;
} prepass;
layout(location = 5) out vec4 out_clip;
layout(location = 6) out vec4 out_previous_clip;
#endif

void main() {
    DrawRecord draw = draws.records[gl_InstanceIndex];
    out_record = gl_InstanceIndex;
    vec4 world = draw.world_from_local * vec4(in_position, 1.0);
    out_world_position = world.xyz;
    out_world_normal = mat3(draw.normal_from_local) * in_normal;
    out_uv = material_uv(draw, in_uv);
#ifdef VERTEX_TANGENTS
    out_tangent = vec4(mat3(draw.world_from_local) * in_tangent.xyz, in_tangent.w);
#endif
    gl_Position = view.clip_from_world * world;
    gl_Position.z *= draw.depth_scale;
#ifdef MOTION_VECTORS
    out_clip = gl_Position;
    out_previous_clip = prepass.previous_clip_from_world * (draw.previous_world_from_local * vec4(in_position, 1.0));
#endif
}
