/*
 * Supplies the linear algebra behind the torque solver. The chain's block is cut out of the
 * world's mass matrix and inverted by Cholesky, and that inverse together with the Jacobian gives
 * the task inertias and the null-space projector. Task inertias use an SVD pseudo-inverse, because
 * a chain can lose task directions while its mass matrix stays invertible. The functions keep no
 * state, and results go into matrices the caller owns and can reuse.
 */
#include "rararerud_osc/utils.hpp"

#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

#include <Eigen/Geometry>
#include <Eigen/SVD>

#include <cmath>
#include <limits>

namespace rararerud_osc::utils {

namespace {

// Factors a into U·Σ·Vᵀ and returns V·Σ⁺·Uᵀ, with small singular values dropped instead of
// inverted into huge ones.
template <int N>
Eigen::Matrix<float, N, N> pseudo_inverse(const Eigen::Matrix<float, N, N>& a, float k) {
    const Eigen::JacobiSVD<Eigen::Matrix<float, N, N>> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto& sigma = svd.singularValues();
    // The cut-off scales with the matrix: k = 3 and a largest value of 1 give about 3.6e-7. For a
    // zero matrix it is 0, and the strict comparison below then yields a zero result without
    // dividing by zero.
    const float threshold = k * std::numeric_limits<float>::epsilon() * sigma[0];  // sorted, largest first
    Eigen::Matrix<float, N, 1> inverse;
    for (int i = 0; i < N; ++i) inverse[i] = sigma[i] > threshold ? 1.0f / sigma[i] : 0.0f;
    return svd.matrixV() * inverse.asDiagonal() * svd.matrixU().transpose();
}

}  // namespace

// For a turn by θ from current to desired this equals the rotation axis times sin θ, in world axes
// if both matrices are. From identity to 0.1 rad about z it gives (0, 0, 0.0998), so it tracks the
// angle closely only for small errors.
Eigen::Vector3f orientation_error(const Eigen::Matrix3f& desired, const Eigen::Matrix3f& current) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (int i = 0; i < 3; ++i) sum += Eigen::Vector3f(current.col(i)).cross(Eigen::Vector3f(desired.col(i)));
    return 0.5f * sum;
}

Eigen::Matrix3f pseudo_inverse_3x3(const Eigen::Matrix3f& a) { return pseudo_inverse<3>(a, 3.0f); }

Matrix6f pseudo_inverse_6x6(const Matrix6f& a) { return pseudo_inverse<6>(a, 6.0f); }

void invert_mass_matrix(const Eigen::MatrixXf& mass, Eigen::LLT<Eigen::MatrixXf>& cholesky, Eigen::MatrixXf& inverse) {
    cholesky.compute(mass);
    // The finite check is needed besides the status: a NaN pivot can slip past the factorisation's
    // sign test, and the upper triangle is not read at all.
    if (cholesky.info() != Eigen::Success || !mass.allFinite()) {
        throw vorrik_utils::Error("Mass matrix should be invertible");
    }
    inverse.setIdentity(mass.rows(), mass.cols());
    cholesky.solveInPlace(inverse);
}

void opspace_matrices_coupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out) {
    // With fewer than six DOFs, or in a singular pose, this 6 × 6 matrix lacks full rank: four
    // DOFs leave at least two zero singular values. A plain inverse would fail there.
    const Matrix6f task_inv = jac * mass_inv * jac.transpose();
    out.lambda = pseudo_inverse_6x6(task_inv);
    out.nullspace.setIdentity(mass_inv.rows(), mass_inv.cols());
    // At full rank J·N = 0, so joint motion passed through N leaves the end effector still. A
    // six-DOF chain away from singular poses has nothing to spare, and N is then zero up to
    // rounding.
    out.nullspace.noalias() -= mass_inv * jac.transpose() * out.lambda * jac;
}

void opspace_matrices_uncoupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out) {
    // Runs first because it fills the full Λ and the projector; the lines below add only the two
    // separate inertias.
    opspace_matrices_coupled(mass_inv, jac, out);
    const Eigen::Matrix3f ori = jac.topRows<3>() * mass_inv * jac.topRows<3>().transpose();
    const Eigen::Matrix3f pos = jac.bottomRows<3>() * mass_inv * jac.bottomRows<3>().transpose();
    out.lambda_orientation = pseudo_inverse_3x3(ori);
    out.lambda_position = pseudo_inverse_3x3(pos);
}

void add_nullspace_torques(const Eigen::MatrixXf& mass, const Eigen::MatrixXf& nullspace,
                           const Eigen::VectorXf& target, const Eigen::VectorXf& pos, const Eigen::VectorXf& vel,
                           float kp, Eigen::VectorXf& torques) {
    // Adds to the caller's vector, which must already hold one value per DOF. The mass matrix
    // turns the critically damped acceleration into a torque (kp = 10 damps with about 6.3), and
    // the transposed projector then strips the part that would push the end effector.
    torques.noalias() +=
        nullspace.transpose() * (mass * (kp * (target - pos) - 2.0f * std::sqrt(kp) * vel));
}

const rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce& world_inertia(
    const rararerud_core::data::InstanceState& state) {
    const auto* inertia = state.components.find<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>();
    if (!inertia) throw vorrik_utils::Error("the world has no mass matrix yet: step it first");
    // The reference points into the state's own component, so it must not outlive it.
    return *inertia;
}

void chain_mass_matrix(const rararerud_core::model::scene::LowPhyScene& scene,
                        const rararerud_hl::model::chain::LinkChain& chain, std::span<const float> storage,
                        Eigen::MatrixXf& out) {
    // Without a link there is no articulation to look up, so the result is an empty matrix.
    if (chain.low_links.empty()) {
        out.resize(0, 0);
        return;
    }
    const auto& set = scene.articulations;
    const std::uint64_t index = vorrik_utils::check::at(set.link_to_articulation, chain.low_links.front());
    const auto& art = vorrik_utils::check::at(set.articulations, index);
    const auto n = static_cast<Eigen::Index>(chain.dof_vel_indices.size());
    out.resize(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::uint64_t di = chain.dof_vel_indices[static_cast<std::size_t>(i)];
        // The first test also protects the unsigned subtraction, which would wrap for a DOF below
        // the start. With start 5 and four DOFs, 5 to 8 pass; the upper number in the message, 9,
        // is exclusive.
        if (di < art.dof_start || di - art.dof_start >= art.num_dof) {
            throw vorrik_utils::Error(fmt::format("chain DOF {} lies outside its articulation's DOFs {}..{}", di,
                                                  art.dof_start, art.dof_start + art.num_dof));
        }
    }
    const auto block = vorrik_utils::check::slice(storage, art.mass_matrix_offset, art.num_dof * art.num_dof);
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::uint64_t di = chain.dof_vel_indices[static_cast<std::size_t>(i)] - art.dof_start;
        for (Eigen::Index j = 0; j < n; ++j) {
            const std::uint64_t dj = chain.dof_vel_indices[static_cast<std::size_t>(j)] - art.dof_start;
            // Rows and columns follow the chain's DOF order, and articulation DOFs outside the
            // chain are left out. In a seven-DOF block, local row 2 and column 3 are read from
            // index 17.
            out(i, j) = block[dj + art.num_dof * di];
        }
    }
}

}  // namespace rararerud_osc::utils
