#pragma once

#include <Eigen/Dense>

namespace phys_inertia {

/// Accumulator for combining posed parts: centre of mass and the tensor about
/// the origin of the current frame, for the full mass.
struct InertiaTensorTransformer {
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    Eigen::Matrix3f tensor = Eigen::Matrix3f::Zero();
    float mass = 0.0f;

    /// Re-expresses the body in the frame that `rotation` and `translation`
    /// place it in.
    void transform(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation);

    /// Adds another body given about the same origin.
    void add(const InertiaTensorTransformer& other);
};

}  // namespace phys_inertia
