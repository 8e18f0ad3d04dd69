#version 450
// GGX-prefiltered radiance of one face of one level; each sample reads the level
// whose texels match its solid angle.

#include "env_prefilter_utils.glsl"

float g1(float x, float k) { return x / (x * (1.0 - k) + k); }

void main() {
    const uvec2 texel = gl_GlobalInvocationID.xy;
    if (texel.x >= params.face_size || texel.y >= params.face_size) return;
    const vec2 uv = (vec2(texel) + 0.5) / float(params.face_size);
    const vec3 n = face_uv_to_direction(params.face_index, uv);
    const float perceptual = clamp(params.roughness, 0.089, 1.0);
    const float alpha = perceptual * perceptual;
    if (alpha < 0.01) {
        // A mirror: the intermediate cube itself.
        imageStore(target_face, ivec2(texel), vec4(textureLod(samplerCube(source_cube, source_sampler), n, 0.0).rgb, 1.0));
        return;
    }
    const vec3 v = n;
    const mat3 tbn = generateTBN(n);
    const float source_texel_solid_angle = 4.0 * PI / (6.0 * float(params.src_face_size * params.src_face_size));
    const float k = alpha / 2.0;
    vec3 colour = vec3(0.0);
    float weight = 0.0;
    for (uint i = 0u; i < SAMPLE_COUNT; ++i) {
        const vec2 xi = hammersley_2d(i, SAMPLE_COUNT);
        const float phi = 2.0 * PI * xi.x;
        const float cos2_theta = (1.0 - xi.y) / (1.0 + (alpha * alpha - 1.0) * xi.y);
        const float cos_theta = sqrt(cos2_theta);
        const float sin_theta = sqrt(1.0 - cos2_theta);
        const vec3 h = normalize(tbn * vec3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta));
        const float n_dot_h = cos_theta;
        const vec3 l = reflect(-v, h);
        const float n_dot_l = dot(n, l);
        if (n_dot_l <= 0.0) continue;
        const float d_term = alpha / (1.0 - n_dot_h * n_dot_h + (n_dot_h * alpha) * (n_dot_h * alpha));
        const float d = d_term * d_term * 0.31830988618379;
        const float pdf = d / 4.0;
        const float sample_solid_angle = 1.0 / (float(SAMPLE_COUNT) * pdf + 0.01);
        const float lod = max(0.5 * log2(sample_solid_angle / source_texel_solid_angle), float(params.mip_level));
        const vec3 c = textureLod(samplerCube(source_cube, source_sampler), l, lod).rgb;
        const float g = g1(abs(dot(n, v)), k) * g1(n_dot_l, k);
        colour += c * n_dot_l * g;
        weight += n_dot_l * g;
    }
    // No sample above the horizon: black.
    imageStore(target_face, ivec2(texel), weight > 0.0 ? vec4(colour / weight, 1.0) : vec4(0.0, 0.0, 0.0, 1.0));
}
