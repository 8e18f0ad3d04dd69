#pragma once

// Rays against axis-aligned boxes, for pictures whose right image follows
// from where a camera's or a light's rays meet a box.

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace test_support {

struct AxisBox {
    Eigen::Vector3f min, max;

    static AxisBox cube(const Eigen::Vector3f& centre, float half) {
        return {centre - Eigen::Vector3f::Constant(half), centre + Eigen::Vector3f::Constant(half)};
    }
};

/// The nearest non-negative distance along the ray at which it enters `box`
/// (0 when it starts inside), if it does.
inline std::optional<float> ray_enters(const AxisBox& box, const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) {
    float near = 0.0f, far = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        if (std::abs(direction[k]) < 1e-9f) {
            if (origin[k] < box.min[k] || origin[k] > box.max[k]) return std::nullopt;
            continue;
        }
        float a = (box.min[k] - origin[k]) / direction[k], b = (box.max[k] - origin[k]) / direction[k];
        if (a > b) std::swap(a, b);
        near = std::max(near, a);
        far = std::min(far, b);
    }
    if (near > far) return std::nullopt;
    return near;
}

}  // namespace test_support
