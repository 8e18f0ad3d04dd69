/*
 * Integrates the environment's specular response numerically for each texel of a square table.
 * Each texel averages a fixed set of 512 half vectors, so the same size gives the same table on
 * every call.
 */
#include "split_sum.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render_platform::render::detail {
namespace {

constexpr std::uint32_t kSamples = 512;

// Mirrors the bits around the binary point and scales by 2^-32, so 1 gives 0.5, 2 gives 0.25 and 3
// gives 0.75. Paired with the even steps of u, this spreads the samples over the square without
// random numbers.
float radical_inverse(std::uint32_t bits) {
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

// Scale and bias at one view angle and roughness: GGX-distributed half
// vectors, each weighted by visibility, cosine and its sampling density.
void integrate(float n_dot_v, float perceptual_roughness, float& scale, float& bias) {
    // Rows below 0.089 repeat the result for 0.089.
    const float roughness = std::clamp(perceptual_roughness, 0.089f, 1.0f);
    const float a = roughness * roughness;
    const float a2 = a * a;
    // View in the x-z plane, normal along z.
    const float vx = std::sqrt(1.0f - n_dot_v * n_dot_v), vz = n_dot_v;
    scale = bias = 0.0f;
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        const float u = (static_cast<float>(i) + 0.5f) / kSamples, w = radical_inverse(i);
        const float phi = 2.0f * std::numbers::pi_v<float> * u;
        const float cos_h = std::sqrt((1.0f - w) / (1.0f + (a2 - 1.0f) * w));
        const float sin_h = std::sqrt(1.0f - cos_h * cos_h);
        const float hx = sin_h * std::cos(phi), hz = cos_h;
        const float v_dot_h = vx * hx + vz * hz;
        const float n_dot_l = 2.0f * v_dot_h * hz - vz;
        // Directions below the surface add nothing but still count in the division by kSamples.
        if (n_dot_l <= 0.0f || v_dot_h <= 0.0f) continue;
        const float vis = 0.5f / (n_dot_l * std::sqrt(n_dot_v * n_dot_v * (1.0f - a2) + a2) +
                                  n_dot_v * std::sqrt(n_dot_l * n_dot_l * (1.0f - a2) + a2));
        // D V n.l over the density D n.h / (4 v.h).
        const float weight = 4.0f * vis * n_dot_l * v_dot_h / cos_h;
        // Schlick's F0 + (1 - F0) * f regroups to F0 * (1 - f) + f: the first factor goes to the
        // scale, the rest to the bias.
        const float fresnel = std::pow(1.0f - v_dot_h, 5.0f);
        scale += (1.0f - fresnel) * weight;
        bias += fresnel * weight;
    }
    scale /= kSamples;
    bias /= kSamples;
}

}  // namespace

// Needs a size of at least 2, since both axes divide by size - 1. With 5, column 2 is n.v = 0.5.
std::vector<float> split_sum_table(std::uint32_t size) {
    std::vector<float> texels(std::size_t{size} * size * 4);
    for (std::uint32_t j = 0; j < size; ++j) {
        for (std::uint32_t i = 0; i < size; ++i) {
            float* texel = &texels[(std::size_t{j} * size + i) * 4];
            const float n_dot_v = std::max(static_cast<float>(i) / static_cast<float>(size - 1), 1e-4f);
            integrate(n_dot_v, static_cast<float>(j) / static_cast<float>(size - 1), texel[0], texel[1]);
            texel[2] = 0.0f;
            texel[3] = 1.0f;
        }
    }
    return texels;
}

}  // namespace render_platform::render::detail
