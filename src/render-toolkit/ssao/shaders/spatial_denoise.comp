#version 450
#extension GL_EXT_samplerless_texture_functions : require
// An edge-aware 3 x 3 filter of the noisy visibility: each neighbour weighs
// by the depth-edge words of both pixels, the centre by 1.2.

#include "ssao_view.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D ambient_occlusion_noisy;
layout(set = 0, binding = 1) uniform utexture2D depth_differences;
layout(set = 0, binding = 2, VISIBILITY_FORMAT) uniform writeonly image2D ambient_occlusion;

// (left, right, top, bottom) weights of a pixel.
vec4 edges(ivec2 p) { return unpackUnorm4x8(texelFetch(depth_differences, clamp_pixel(p), 0).r); }

float noisy(ivec2 p) { return texelFetch(ambient_occlusion_noisy, clamp_pixel(p), 0).r; }

void main() {
    ivec2 p = target_pixel(gl_GlobalInvocationID.xy);
    if (!inside_viewport(p)) return;
    vec4 ec = edges(p);
    vec4 el = edges(p + ivec2(-1, 0));
    vec4 er = edges(p + ivec2(1, 0));
    vec4 et = edges(p + ivec2(0, -1));
    vec4 eb = edges(p + ivec2(0, 1));

    float w_l = ec.x * el.y;
    float w_r = ec.y * er.x;
    float w_t = ec.z * et.w;
    float w_b = ec.w * eb.z;
    float w_tl = 0.425 * (w_t * et.x + w_l * el.z);
    float w_tr = 0.425 * (w_t * et.y + w_r * er.z);
    float w_bl = 0.425 * (w_b * eb.x + w_l * el.w);
    float w_br = 0.425 * (w_b * eb.y + w_r * er.w);
    const float w_c = 1.2;

    float sum = w_c * noisy(p) + w_l * noisy(p + ivec2(-1, 0)) + w_r * noisy(p + ivec2(1, 0)) + w_t * noisy(p + ivec2(0, -1)) +
                w_b * noisy(p + ivec2(0, 1)) + w_tl * noisy(p + ivec2(-1, -1)) + w_tr * noisy(p + ivec2(1, -1)) +
                w_bl * noisy(p + ivec2(-1, 1)) + w_br * noisy(p + ivec2(1, 1));
    float weight = w_c + w_l + w_r + w_t + w_b + w_tl + w_tr + w_bl + w_br;
    imageStore(ambient_occlusion, p, vec4(sum / weight));
}
