#pragma once

// Recursive Newton–Euler inverse dynamics: joint forces that produce given
// joint accelerations, with the base (world link) accelerating as given.
// Run with zero joint accelerations and the base accelerating against
// gravity, it yields the bias force.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::algorithm::rne {

using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;

struct InverseDynamicsInput {
    /// One per velocity DOF.
    std::span<const float> joint_accelerations;
    /// This step's link transforms, velocities and joint velocity terms.
    const data::kinematics::LinkKinematics& kinematics;
    /// One wrench per link, in the link's frame.
    std::span<const ForceVector> external_forces;
    /// Acceleration of the world link.
    MotionVector base_acceleration;
};

struct InverseDynamicsOutput {
    /// Resized to the DOF count: τ.
    std::vector<float>& joint_forces;
    /// Resized to the link count: each link's spatial acceleration.
    std::vector<MotionVector>& link_accelerations;
    /// Resized to the link count: the net force of each link's subtree.
    std::vector<ForceVector>& link_forces;
};

/// The motion axis of velocity DOF `dof` in its link's frame.
/// Inline: the mass matrix reads it once per DOF pair.
inline MotionVector dof_motion_axis(const model::scene::LowPhyScene& scene, std::uint64_t dof) {
    if (6 * dof + 6 > scene.local_dof_axes.size()) {
        throw IndexError(fmt::format("DOF {} out of range ({})", dof, scene.local_dof_axes.size() / 6));
    }
    const float* a = &scene.local_dof_axes[6 * dof];
    return {{a[0], a[1], a[2]}, {a[3], a[4], a[5]}};
}

/// Link accelerations and link forces, parents before children. The output
/// link lists must already hold an entry per link, the acceleration of the
/// world link first (`IndexError` otherwise).
void forward_pass(const model::scene::LowPhyScene& scene, const model::link::LinkInertias& inertias,
                  const InverseDynamicsInput& input, InverseDynamicsOutput& output);

/// Joint forces from the link forces, children before parents, accumulating
/// each subtree's force into its parent. `IndexError` when the link forces
/// or link transforms hold fewer entries than links.
void backward_pass(const model::scene::LowPhyScene& scene, const InverseDynamicsInput& input,
                   InverseDynamicsOutput& output);

/// Resizes the outputs, then runs both passes.
void inverse_dynamics(const model::scene::LowPhyScene& scene, const model::link::LinkInertias& inertias,
                      const InverseDynamicsInput& input, InverseDynamicsOutput& output);

}  // namespace rararerud_core::algorithm::rne
