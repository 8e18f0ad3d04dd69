#version 450
#include "render/view.glsl"
// A batched caster seen from a light: the light's clip_from_world as a push
// constant, the mesh's placement in the tile's world from its mesh record.

layout(set = 5, binding = 0) uniform BatchMeshUniform {
    mat4 world_from_local;
    mat4 normal_from_local;
} batch_mesh;

layout(push_constant) uniform Caster {
    mat4 light_clip_from_world;
} caster;

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 mesh_uv;

layout(location = 0) out vec2 uv;
layout(location = 1) flat out uint record;

void main() {
    gl_Position = caster.light_clip_from_world * (batch_mesh.world_from_local * vec4(position, 1.0));
    uv = material_uv(draws.records[gl_InstanceIndex], mesh_uv);
    record = gl_InstanceIndex;
}
