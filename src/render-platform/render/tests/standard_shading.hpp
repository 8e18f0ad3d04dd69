#pragma once

// The standard material's closed form, for the tests that check pixels
// against it.

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render_platform::render::testing {

struct Surface {
    Eigen::Vector3f base;
    float perceptual_roughness;
    float reflectance;
};

// The standard material's light from one directional light plus the ambient
// light, in linear units before exposure.
inline Eigen::Vector3f shade(const Surface& s, const Eigen::Vector3f& n, const Eigen::Vector3f& v, const Eigen::Vector3f& l, float illuminance,
                             float ambient) {
    const float roughness = std::clamp(s.perceptual_roughness, 0.089f, 1.0f);
    const float a2 = std::pow(roughness, 4.0f);
    const float n_dot_l = std::clamp(n.dot(l), 0.0f, 1.0f);
    const float n_dot_v = std::max(n.dot(v), 1e-4f);
    const Eigen::Vector3f h = (l + v).normalized();
    const float n_dot_h = std::clamp(n.dot(h), 0.0f, 1.0f);
    const float l_dot_h = std::clamp(l.dot(h), 0.0f, 1.0f);
    const float d_denom = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
    const float d = a2 / (std::numbers::pi_v<float> * d_denom * d_denom);
    const float vis = 0.5f / (n_dot_l * std::sqrt(n_dot_v * n_dot_v * (1 - a2) + a2) + n_dot_v * std::sqrt(n_dot_l * n_dot_l * (1 - a2) + a2));
    const float f0 = 0.16f * s.reflectance * s.reflectance;
    const float f = f0 + (1.0f - f0) * std::pow(1.0f - l_dot_h, 5.0f);
    Eigen::Vector3f color = Eigen::Vector3f::Zero();
    if (n_dot_l > 0.0f) color = (s.base / std::numbers::pi_v<float> + Eigen::Vector3f::Constant(d * vis * f)) * illuminance * n_dot_l;
    return color + ambient * s.base;
}

}  // namespace render_platform::render::testing
