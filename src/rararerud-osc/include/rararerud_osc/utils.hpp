#pragma once

// Operational-space building blocks: task inertias, the null-space
// projector and torques, the orientation error and small pseudo-inverses.
// Task rows are angular first, then linear.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_hl/model/chain.hpp>
#include <vorrik_utils/error.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <span>

namespace rararerud_osc::utils {

using Matrix6f = Eigen::Matrix<float, 6, 6>;
using Vector6f = Eigen::Matrix<float, 6, 1>;

/// A controller input refused where it enters; its text names the input.
class OscInputError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// ½·Σ cᵢ × dᵢ over the columns of the current and desired rotations.
Eigen::Vector3f orientation_error(const Eigen::Matrix3f& desired, const Eigen::Matrix3f& current);

/// Moore-Penrose pseudo-inverses; singular values not above k·ε·σ_max
/// (k = 3 and 6, ε the float epsilon) count as zero.
Eigen::Matrix3f pseudo_inverse_3x3(const Eigen::Matrix3f& a);
Matrix6f pseudo_inverse_6x6(const Matrix6f& a);

/// M⁻¹ into `inverse`; "Mass matrix should be invertible" (an `Error`)
/// when the Cholesky factorisation fails.
void invert_mass_matrix(const Eigen::MatrixXf& mass, Eigen::LLT<Eigen::MatrixXf>& cholesky, Eigen::MatrixXf& inverse);

/// The world's mass matrix and bias force; an `Error` for a world that no
/// step has given them yet.
const rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce& world_inertia(
    const rararerud_core::data::InstanceState& state);

/// The chain's rows and columns of the mass matrix stored in `storage` (one
/// row-major block per articulation). An `Error` for a chain DOF outside the
/// articulation of its first link.
void chain_mass_matrix(const rararerud_core::model::scene::LowPhyScene& scene,
                       const rararerud_hl::model::chain::LinkChain& chain, std::span<const float> storage,
                       Eigen::MatrixXf& out);

/// Λ = (J·M⁻¹·Jᵀ)⁺ and the null-space projector N = I − M⁻¹·Jᵀ·Λ·J.
struct OpspaceMatrices {
    Matrix6f lambda;
    /// Λ of the angular and the linear rows alone (uncoupled form).
    Eigen::Matrix3f lambda_orientation;
    Eigen::Matrix3f lambda_position;
    Eigen::MatrixXf nullspace;
};

/// Fills Λ and N from M⁻¹ and J (6 × n).
void opspace_matrices_coupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out);
/// As the coupled form, plus the separate 3 × 3 inertias; N from the full Λ.
void opspace_matrices_uncoupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out);

/// Nᵀ·(M·(k·(q* − q) − 2·√k·q̇)) added to `torques`.
void add_nullspace_torques(const Eigen::MatrixXf& mass, const Eigen::MatrixXf& nullspace,
                           const Eigen::VectorXf& target, const Eigen::VectorXf& pos, const Eigen::VectorXf& vel,
                           float kp, Eigen::VectorXf& torques);

}  // namespace rararerud_osc::utils
