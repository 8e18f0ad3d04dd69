#version 450
#include "view.glsl"
// A shadow caster seen from a light: the light's clip_from_world as a push
// constant, the mesh's placement from its draw record.

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 mesh_uv;

layout(push_constant) uniform Caster {
    mat4 light_clip_from_world;
} caster;

layout(location = 0) out vec2 uv;
layout(location = 1) flat out uint record;

void main() {
    DrawRecord draw = draws.records[gl_InstanceIndex];
    gl_Position = caster.light_clip_from_world * (draw.world_from_local * vec4(position, 1.0));
    uv = material_uv(draw, mesh_uv);
    record = gl_InstanceIndex;
}
