#pragma once

// The joint-space mass matrix of every articulation by the composite-
// rigid-body algorithm: one dense symmetric block per articulation.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>

#include <span>

namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm {

struct GeneralizedInertiaInput {
    /// One per link: parent frame to link frame.
    std::span<const tarquen_math::spatial::transform::PluckerTransform> local_transforms;
    /// The concatenated articulation blocks, sized by the caller.
    std::span<float> mass_matrix;
};

/// What the bias forces, the joint forces at zero joint acceleration
/// (recursive Newton-Euler), read and write.
struct BiasForceInput {
    /// This step's link transforms, velocities and joint velocity terms.
    const data::kinematics::LinkKinematics& kinematics;
    /// One per velocity DOF.
    std::span<const float> dof_vel;
    /// One wrench per link, in the link's frame.
    std::span<const tarquen_math::spatial::spatial_vec::ForceVector> external_forces;
    /// Acceleration of the world link.
    tarquen_math::spatial::spatial_vec::MotionVector base_acceleration;
    /// One per velocity DOF, written for every articulation's DOFs.
    std::span<float> bias_force;
    /// The bias forces of other velocities than the kinematics': the root
    /// links move with `dof_vel` too, and the mass matrix is not written.
    bool roots_from_dof_vel = false;
};

/// One articulation's working lists of a pass (defined with the passes).
struct ArticulationPass;

/// What a mass-matrix pass keeps for bias passes at the same pose: each
/// articulation's root-frame transforms, DOF axes and link inertias, so that
/// those passes form only velocities and forces. Pooled scratch, reused from
/// step to step.
struct PoseTerms {
    PoseTerms();
    ~PoseTerms();
    PoseTerms(PoseTerms&&) noexcept;
    PoseTerms& operator=(PoseTerms&&) noexcept;

    /// One per articulation, in scene order.
    std::vector<ArticulationPass> articulations;
};

/// Writes every articulation's diagonal DOF blocks and the blocks coupling a
/// joint with its ancestors' joints; entries coupling different branches are
/// left untouched. Composite inertias are pooled scratch from `mems`.
/// `IndexError` when a link's parent lies outside its articulation.
void compute_generalized_inertia_matrix(const model::scene::LowPhyScene& scene,
                                        const model::link::LinkInertias& inertias,
                                        const GeneralizedInertiaInput& input, vorrik_utils::mem::ObjectPools& mems);

/// The mass matrix as above and, in the same pass over the links, the bias
/// forces: velocities, accelerations and link forces are carried in the
/// frames the composite inertias are summed in, with no transform per level.
/// `IndexError` when the DOF velocities, external forces or link kinematics
/// hold too few entries.
void compute_inertia_matrix_and_bias_force(const model::scene::LowPhyScene& scene,
                                           const model::link::LinkInertias& inertias,
                                           const GeneralizedInertiaInput& input, const BiasForceInput& bias,
                                           vorrik_utils::mem::ObjectPools& mems);

/// The same, keeping the pose's terms in `pose` for `compute_bias_force_at_pose`.
void compute_inertia_matrix_and_bias_force(const model::scene::LowPhyScene& scene,
                                           const model::link::LinkInertias& inertias,
                                           const GeneralizedInertiaInput& input, const BiasForceInput& bias,
                                           PoseTerms& pose, vorrik_utils::mem::ObjectPools& mems);

/// The bias forces of the `selected` articulations (one flag each) at the
/// pose `pose` was kept for, bit for bit those of a full pass with the same
/// input; the other articulations' entries are left as they are. `bias`
/// must give the kinematics of that pose.
void compute_bias_force_at_pose(const model::scene::LowPhyScene& scene, PoseTerms& pose, const BiasForceInput& bias,
                                std::span<const std::uint8_t> selected);

}  // namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm
