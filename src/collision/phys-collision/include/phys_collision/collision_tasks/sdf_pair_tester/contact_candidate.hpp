#pragma once

#include <Eigen/Core>

namespace phys_collision::collision_tasks::sdf_pair_tester {

/// One contact found between the two fields, in the first shape's frame.
struct SdfContactCandidate {
    /// On the first surface.
    Eigen::Vector3f point_a = Eigen::Vector3f::Zero();
    /// On the second surface.
    Eigen::Vector3f point_b = Eigen::Vector3f::Zero();
    /// Unit, out of the first shape towards the second.
    Eigen::Vector3f normal = Eigen::Vector3f::UnitX();
    /// Positive when the shapes overlap.
    float depth = 0.0f;
};

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
