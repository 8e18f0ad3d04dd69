#version 450
#include "render/view.glsl"

// The draws of batched and overridden views: one draw per view and mesh,
// the view's record at set 4 and the mesh's record in that view's world at
// set 5, each picked by a dynamic offset.

layout(set = 4, binding = 0) uniform BatchViewUniform {
    mat4 clip_from_world;
    vec4 world_position;  // xyz: the camera of this view
} batch_view;

layout(set = 5, binding = 0) uniform BatchMeshUniform {
    mat4 world_from_local;
    mat4 normal_from_local;  // inverse transpose of the upper 3 x 3
} batch_mesh;

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;

layout(location = 0) out vec3 out_world_position;
layout(location = 1) out vec3 out_world_normal;
layout(location = 2) out vec2 out_uv;
layout(location = 4) flat out uint out_record;

void main() {
    vec4 world = batch_mesh.world_from_local * vec4(in_position, 1.0);
    out_world_position = world.xyz;
    out_world_normal = mat3(batch_mesh.normal_from_local) * in_normal;
    out_uv = material_uv(draws.records[gl_InstanceIndex], in_uv);
    out_record = gl_InstanceIndex;
    gl_Position = batch_view.clip_from_world * world;
}
#endif

#ifdef FRAGMENT_STAGE
#include "render/pbr_shading.glsl"

layout(location = 0) in vec3 world_position;
layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec2 uv;
layout(location = 4) flat in uint record;

layout(location = 0) out vec4 out_color;

void main() {
    vec3 v = view.view_back.w > 0.0 ? view.view_back.xyz : normalize(batch_view.world_position.xyz - world_position);
    out_color = shade_standard(draws.records[record], world_position, world_normal, uv, vec4(0.0), v);
}
#endif
