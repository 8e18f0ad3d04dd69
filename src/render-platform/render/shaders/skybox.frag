#version 450
// The camera's skybox behind everything it drew: the cube sampled along the
// view ray in the skybox's frame, times its brightness, exposed like the
// meshes' light.

#define VIEW_ONLY
#include "view.glsl"
#include "srgb.glsl"
#include "tonemapping.glsl"
#include "fog.glsl"

layout(set = 1, binding = 0) uniform samplerCube sky;

layout(push_constant) uniform Sky {
    // Clip space to the world about the camera (no translation).
    mat4 world_from_clip;
    // The skybox's rotation undone, as three columns.
    vec4 sky_from_world[3];
    vec4 brightness;  // x: cd/m²; y: the distance the fog sees the sky at
} sky_push;

layout(location = 0) in vec2 ndc;
layout(location = 0) out vec4 out_color;

void main() {
    // Two points on the pixel's ray: a direction for perspective and
    // orthographic projections alike.
    vec4 near = sky_push.world_from_clip * vec4(ndc, 1.0, 1.0);
    vec4 farther = sky_push.world_from_clip * vec4(ndc, 0.5, 1.0);
    vec3 ray = normalize(farther.xyz / farther.w - near.xyz / near.w);
    mat3 sky_from_world = mat3(sky_push.sky_from_world[0].xyz, sky_push.sky_from_world[1].xyz, sky_push.sky_from_world[2].xyz);
    vec3 color = textureLod(sky, sky_from_world * ray, 0.0).rgb * sky_push.brightness.x * view.camera_position_exposure.w;
    color = apply_fog(color, ray, sky_push.brightness.y);
#ifdef TONEMAP_IN_SHADER
    color = tonemap(color);
#endif
#ifdef SRGB_ENCODE
    color = srgb_encode(clamp(color, 0.0, 1.0));
#endif
    out_color = vec4(color, 1.0);
}
