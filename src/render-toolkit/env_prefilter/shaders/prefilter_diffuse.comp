#version 450
// Irradiance of one face: cosine-weighted samples, so their plain mean is the result.

#include "env_prefilter_utils.glsl"

void main() {
    const uvec2 texel = gl_GlobalInvocationID.xy;
    if (texel.x >= params.face_size || texel.y >= params.face_size) return;
    const vec2 uv = (vec2(texel) + 0.5) / float(params.face_size);
    const vec3 n = face_uv_to_direction(params.face_index, uv);
    const mat3 tbn = generateTBN(n);
    vec3 sum = vec3(0.0);
    for (uint i = 0u; i < SAMPLE_COUNT; ++i) {
        const vec2 xi = hammersley_2d(i, SAMPLE_COUNT);
        const float phi = 2.0 * PI * xi.x;
        const float cos_theta = sqrt(1.0 - xi.y);
        const float sin_theta = sqrt(1.0 - cos_theta * cos_theta);
        const vec3 l = tbn * normalize(vec3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta));
        // Level 4 is the 16 x 16 level of the intermediate cube.
        sum += textureLod(samplerCube(source_cube, source_sampler), l, 4.0).rgb;
    }
    imageStore(target_face, ivec2(texel), vec4(sum / float(SAMPLE_COUNT), 1.0));
}
