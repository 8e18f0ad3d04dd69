#pragma once

// The ray query every collision shape answers in its own frame.

#include <Eigen/Core>

namespace phys_raycast {

/// Distances are measured along the ray from its origin. The direction is a
/// unit vector: the closed-form tests rely on it, and callers normalise it. A
/// ray whose origin or direction is not finite, or whose direction is zero,
/// hits nothing.
struct Ray {
    Eigen::Vector3f origin = Eigen::Vector3f::Zero();
    Eigen::Vector3f direction = Eigen::Vector3f::UnitX();
};

/// The hit point is origin + distance · direction. A ray starting inside a
/// shape hits at distance 0 with the reversed direction as its normal.
struct RayHit {
    float distance = 0.0f;
    /// Unit length, on the side the ray came from.
    Eigen::Vector3f normal = Eigen::Vector3f::UnitY();
};

}  // namespace phys_raycast
