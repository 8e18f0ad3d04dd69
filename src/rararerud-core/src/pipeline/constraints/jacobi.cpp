/*
 * Computes constraint Jacobian rows by walking the DOFs on a link's path and projecting each DOF's
 * motion axis onto the constraint's weights. Pair constraints walk both paths and add into the
 * same row, so a DOF on both gets the sum of its two parts, and the row should hold zeros
 * beforehand.
 */
#include "rararerud_core/pipeline/constraints/jacobi.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

namespace rararerud_core::pipeline::constraints::jacobi {

namespace {

float& row_at(std::span<float> row, std::uint64_t dof) {
    if (dof >= row.size()) throw IndexError(fmt::format("DOF {} out of range of a row of {}", dof, row.size()));
    return row[dof];
}

}  // namespace

// The axes lie flat, six floats per DOF, so 18 floats make three axes.
PathDofSequence::PathDofSequence(const model::scene::LowPhyScene& scene, std::span<const std::uint64_t> path,
                                 std::span<const float> dof_axes)
    : scene_(&scene), path_(path), dof_axes_(dof_axes), num_axes_(dof_axes.size() / 6), links_left_(path.size()) {}

void PathDofSequence::axis_out_of_range(std::uint64_t dof) const {
    throw IndexError(fmt::format("DOF {} out of range of {} DOF axes", dof, dof_axes_.size() / 6));
}

Vector6f LinkLinearConstraintJacobi::weights() const {
    Vector6f w;
    w << angular_weights, linear_weights;
    return w;
}

PathDofSequence LinkLinearConstraintJacobi::dofs() const { return {scene, path.links, dof_axes.axes}; }

void LinkPairLinearConstraintJacobi::write_to_slice(std::span<float> row) const {
    // For a DOF with angular part ω and linear part v, ω·(p × n) + v·n equals n·(v + ω × p), the
    // speed of point p along n. A's weights are negated, so the row gives B's speed minus A's.
    Vector6f w_a;
    w_a << direction.cross(point_a), -direction;
    Vector6f w_b;
    w_b << point_b.cross(direction), direction;
    PathDofSequence(scene, path_a.links, dof_axes.axes).for_each([&](const PathDof& d) {
        row_at(row, d.dof) += d.dot(w_a);
    });
    PathDofSequence(scene, path_b.links, dof_axes.axes).for_each([&](const PathDof& d) {
        row_at(row, d.dof) += d.dot(w_b);
    });
}

LinkLinearConstraintJacobi LinkPairLinearConstraintJacobi::project_b() const {
    return {scene, path_b, dof_axes, point_b.cross(direction), direction};
}

float LinkRotConstraintJacobi::coefficient(const Eigen::Vector3f& omega) const {
    // Eigen's constructor takes w first, so this is the pure quaternion of ω. Half the product is
    // the usual quaternion rate, and it is linear in ω, which lets each DOF be handled on its own.
    const Eigen::Quaternionf pure(0.0f, omega.x(), omega.y(), omega.z());
    const Eigen::Quaternionf rate = q_left * pure * q_right;
    return scale * axis_weights.dot(0.5f * rate.vec());
}

void LinkRotConstraintJacobi::write_to_slice(std::span<float> row) const {
    PathDofSequence(scene, path_a.links, dof_axes.axes).for_each([&](const PathDof& d) {
        row_at(row, d.dof) += coefficient(d.angular());
    });
    // Here A adds and B subtracts, the reverse of the linear pair. A DOF on both paths cancels,
    // since it turns both links alike.
    PathDofSequence(scene, path_b.links, dof_axes.axes).for_each([&](const PathDof& d) {
        row_at(row, d.dof) -= coefficient(d.angular());
    });
}

}  // namespace rararerud_core::pipeline::constraints::jacobi
