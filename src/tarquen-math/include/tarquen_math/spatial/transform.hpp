#pragma once

#include "tarquen_math/spatial/cross_matrix.hpp"
#include "tarquen_math/spatial/spatial_inertia.hpp"
#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/symmetric.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tarquen_math::spatial::transform {

/// Plücker transform (E, r) from frame A to frame B: E turns A-coordinates
/// into B-coordinates and r is B's origin in A-coordinates. Read as a pose of
/// B in A the orientation is Eᵀ and the position r. Twelve floats, E stored
/// column by column (Eigen's default order).
struct PluckerTransform {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();

    static PluckerTransform identity() { return {}; }

    /// The transform into a frame whose pose in the source frame is
    /// (orientation, position).
    static PluckerTransform from_pose(const Eigen::Quaternionf& orientation, const Eigen::Vector3f& position) {
        return {orientation.toRotationMatrix().transpose(), position};
    }

    /// a·b: apply b, then this. If b maps A to B and this maps B to C, the
    /// product maps A to C.
    PluckerTransform mul_transform(const PluckerTransform& b) const {
        return {rotation * b.rotation, b.translation + b.rotation.transpose() * translation};
    }
    friend PluckerTransform operator*(const PluckerTransform& a, const PluckerTransform& b) {
        return a.mul_transform(b);
    }

    /// (Eᵀ, −E·r): maps B back to A.
    PluckerTransform inverse() const { return {rotation.transpose(), -(rotation * translation)}; }

    /// (E·ω, E·(v − r×ω)).
    spatial_vec::MotionVector apply_motion(const spatial_vec::MotionVector& m) const {
        return {rotation * m.angular, rotation * (m.linear - translation.cross(m.angular))};
    }

    /// (E·(n − r×f), E·f).
    spatial_vec::ForceVector apply_force(const spatial_vec::ForceVector& f) const {
        return {rotation * (f.angular - translation.cross(f.linear)), rotation * f.linear};
    }

    /// The inverse applied to a motion in B, giving A-coordinates:
    /// (Eᵀ·ω, Eᵀ·v + r×(Eᵀ·ω)).
    spatial_vec::MotionVector inverse_apply_motion(const spatial_vec::MotionVector& m) const {
        const Eigen::Vector3f w = rotation.transpose() * m.angular;
        return {w, rotation.transpose() * m.linear + translation.cross(w)};
    }

    /// The transpose applied to a force in B, giving A-coordinates:
    /// (Eᵀ·n + r×(Eᵀ·f), Eᵀ·f).
    spatial_vec::ForceVector transpose_apply_force(const spatial_vec::ForceVector& f) const {
        const Eigen::Vector3f lin = rotation.transpose() * f.linear;
        return {rotation.transpose() * f.angular + translation.cross(lin), lin};
    }

    /// The inertia `inertia`, given in the source frame, expressed in the
    /// target frame: X*·I·X⁻¹.
    spatial_inertia::RigidBodyInertia transform_inertia(const spatial_inertia::RigidBodyInertia& inertia) const {
        const float m = inertia.mass;
        const Eigen::Vector3f& h = inertia.first_moment;
        const Eigen::Vector3f shifted = h - m * translation;
        const Eigen::Matrix3f rx = cross_matrix(translation);
        const Eigen::Matrix3f about_new_origin =
            inertia.rotational.to_matrix() + rx * cross_matrix(h) + cross_matrix(shifted) * rx;
        const Eigen::Matrix3f rotated = rotation * about_new_origin * rotation.transpose();
        return {symmetric::SymmetricMatrix3::from_matrix(rotated), m, rotation * shifted};
    }

    friend bool operator==(const PluckerTransform& a, const PluckerTransform& b) {
        return a.rotation == b.rotation && a.translation == b.translation;
    }
};

}  // namespace tarquen_math::spatial::transform
