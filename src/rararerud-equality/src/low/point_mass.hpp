#pragma once

// The inverse mass J·M⁻¹·Jᵀ that a pinned point's rows (or a weld's six) see together,
// through each articulation's mass matrix factored along its DOF tree, so a
// row's solve walks only its own DOFs' paths to the base.

#include <rararerud_core/algorithm/articulation_factors.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/link.hpp>
#include <rararerud_core/model/scene.hpp>

#include <tarquen_math/spatial/spatial_vec.hpp>

#include <algebra_sparse/ltl.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_equality::low::constraint {

/// Per DOF on either path, N row coefficients (row r's at N·i + r), DOFs ascending.
using RowScratch = std::vector<std::pair<std::uint64_t, float>>;

/// Per-thread scratch, kept from step to step.
struct PointMassScratch {
    /// Per articulation: whether its part of `half_bias` is made in this build.
    std::vector<std::uint8_t> biased;
    /// Up to eight rows of one articulation, interleaved DOF by DOF.
    std::vector<float> rows;
    /// Per DOF, L⁻ᵀ of the velocity-product forces, for each factored articulation.
    std::vector<float> half_bias;
};

/// What the velocity-product forces are taken from: the step's bias force
/// and what gravity and the applied forces put into it.
struct BiasForceParts {
    const rararerud_core::model::scene::LowPhyScene& scene;
    const rararerud_core::model::link::LinkInertias& inertias;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms;
    /// Six per DOF: its motion axis in world coordinates at the world origin.
    std::span<const float> dof_axes;
    /// One per DOF: M·q̈ = f − bias.
    std::span<const float> bias;
    /// The gravity the bias force was made with.
    Eigen::Vector3f gravity;
    /// One wrench per link, in the link's frame, as the bias force took them.
    std::span<const tarquen_math::spatial::spatial_vec::ForceVector> external_forces;
    /// What the step adds to `bias` (its velocity products taken half a step
    /// on), one per DOF, or empty.
    std::span<const float> half_step_correction = {};
};

/// Per-thread scratch of the velocity-product forces.
struct VelocityProductScratch {
    /// Per link, the wrench of gravity less the applied forces on its
    /// subtree, in world coordinates at the world origin.
    std::vector<tarquen_math::spatial::spatial_vec::ForceVector> subtree;
    std::vector<float> joint_forces;
};

/// The joint forces that the bodies' motion alone asks for (no gravity, no
/// applied force, no joint acceleration), one per DOF, held in `scratch`:
/// the bias force less the joint forces of gravity and of the applied
/// forces, which need no pass over the velocities.
std::span<const float> velocity_product_forces(const BiasForceParts& parts, VelocityProductScratch& scratch);

/// J·M⁻¹·Jᵀ of N rows, and J·M⁻¹·c of the forces c that the bodies' own
/// motion (centripetal and Coriolis) asks of the joints.
template <int N>
struct RowBlock {
    Eigen::Matrix<float, N, N> inverse_mass;
    Eigen::Matrix<float, N, 1> bias_acceleration;
};

/// A point's three rows.
using PointBlock = RowBlock<3>;
/// A weld's three point rows, then its three rotation rows.
using WeldBlock = RowBlock<6>;

class PointMass {
public:
    /// `factors` of the build's mass matrix, keeping Lᵀ above the diagonal;
    /// `bias` one velocity-product force per DOF.
    PointMass(const rararerud_core::model::scene::LowPhyScene& scene, rararerud_core::algorithm::ArticulationFactors& factors,
              std::span<const float> bias, PointMassScratch& scratch);

    /// The block of the N rows in `gathered`; none when an articulation
    /// they reach has no positive-definite mass matrix.
    template <int N>
    std::optional<RowBlock<N>> block(const RowScratch& gathered);

private:
    const algebra_sparse::LtlFactorization* factor(std::uint64_t articulation);

    const rararerud_core::model::scene::LowPhyScene& scene_;
    rararerud_core::algorithm::ArticulationFactors& factors_;
    std::span<const float> bias_;
    PointMassScratch& scratch_;
};

}  // namespace rararerud_equality::low::constraint
