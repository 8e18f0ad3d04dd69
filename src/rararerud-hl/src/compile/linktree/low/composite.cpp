/*
 * Accumulates rigid bodies in double precision as mass, center and inertia about that center.
 * `in_world` brings a link's inertia into this form, and `add` merges two of them with the
 * parallel axis theorem.
 */
#include "rararerud_hl/compile/linktree/low/composite.hpp"

namespace rararerud_hl::compile::linktree::low {

// For mass 2 and a center 1 along x from `p`, this adds diag(0, 2, 2).
Eigen::Matrix3d Composite::about(const Eigen::Vector3d& p) const {
    const Eigen::Vector3d d = center - p;
    return about_center + mass * (d.squaredNorm() * Eigen::Matrix3d::Identity() - d * d.transpose());
}

void Composite::add(const Composite& other) {
    const double total = mass + other.mass;
    // Two massless composites have no common center; returning here avoids dividing by zero.
    if (!(total > 0.0)) return;
    const Eigen::Vector3d c = (mass * center + other.mass * other.center) / total;
    // `about` reads the old mass and center, so both are overwritten only afterwards.
    about_center = about(c) + other.about(c);
    center = c;
    mass = total;
}

Composite in_world(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia,
                   const model::link::Pose& pose) {
    Composite out;
    out.mass = double(inertia.mass);
    if (!(out.mass > 0.0)) return {};
    const Eigen::Vector3d c = inertia.first_moment.cast<double>() / out.mass;
    const Eigen::Matrix3d about_origin = inertia.rotational.to_matrix().cast<double>();
    // The stored inertia is about the link origin; the shift to the center is subtracted before
    // rotating.
    const Eigen::Matrix3d about_center =
        about_origin - out.mass * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
    const Eigen::Matrix3d r = pose.rotation.toRotationMatrix().cast<double>();
    out.center = r * c + pose.translation.cast<double>();
    out.about_center = r * about_center * r.transpose();
    return out;
}

}  // namespace rararerud_hl::compile::linktree::low
