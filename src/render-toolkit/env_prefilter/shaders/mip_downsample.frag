#version 450
// One face of the next level of the intermediate cube: a 9-tap blur of the previous level.

#include "env_prefilter_utils.glsl"

layout(set = 0, binding = 0) uniform textureCube previous_level;
layout(set = 0, binding = 1) uniform sampler linear_sampler;
// src_width carries the destination mip index.
layout(set = 0, binding = 2) uniform FaceBlock { FaceUniforms face; };

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

const vec2 OFFSETS[8] = vec2[8](vec2(-0.707, -0.707), vec2(0.707, -0.707), vec2(-0.707, 0.707), vec2(0.707, 0.707),
                                vec2(0.0, -1.0), vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0));

void main() {
    const float spread = (10.0 - float(face.src_width)) * 0.5 / float(face.face_size);
    const vec3 d = face_uv_to_direction(face.face_index, uv);
    const mat3 tbn = generateTBN(d);
    vec3 sum = textureLod(samplerCube(previous_level, linear_sampler), d, 0.0).rgb;
    for (int i = 0; i < 8; ++i) {
        const vec3 tap = d + tbn[0] * (OFFSETS[i].x * spread) + tbn[1] * (OFFSETS[i].y * spread);
        sum += 0.375 * textureLod(samplerCube(previous_level, linear_sampler), tap, 0.0).rgb;
    }
    // The weights total 4.
    colour = vec4(sum * 0.25, 1.0);
}
