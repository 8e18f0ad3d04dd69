/*
 * Moves an accumulated body between frames and merges bodies. The tensor is about the current
 * origin, not the centre of mass, so add can sum tensors directly while a translation has to pass
 * through the centre of mass.
 */
#include "phys_inertia/transformer.hpp"

#include "principal.hpp"

namespace phys_inertia {

void InertiaTensorTransformer::transform(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation) {
    const Eigen::Matrix3f r = rotation.toRotationMatrix();
    tensor = r * tensor * r.transpose();
    const Eigen::Vector3f v = rotation.vec();
    // Rotates the centre without a matrix; the formula needs a unit quaternion.
    const Eigen::Vector3f t = 2.0f * v.cross(center);
    center = center + rotation.w() * t + v.cross(t);
    if (translation == Eigen::Vector3f::Zero()) return;

    // Back to the centre of mass, then out to its new place.
    const Eigen::Vector3f moved = center + translation;
    tensor -= mass * detail::parallel_axis(center);
    if (moved != Eigen::Vector3f::Zero()) tensor += mass * detail::parallel_axis(moved);
    center = moved;
}

void InertiaTensorTransformer::add(const InertiaTensorTransformer& other) {
    // Needs the old mass, so it must run before mass is updated.
    center = (center * mass + other.center * other.mass) / (mass + other.mass);
    tensor += other.tensor;
    mass += other.mass;
}

}  // namespace phys_inertia
