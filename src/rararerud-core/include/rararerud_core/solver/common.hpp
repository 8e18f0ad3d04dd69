#pragma once

// Operations every impulse-method back end shares: validation, folding
// damping into the mass matrix, block-wise inversion and solving of the mass
// matrix, diagonal regularisation and the damped free velocity.

#include "rararerud_core/solver/types.hpp"

#include <algebra_sparse/ltl.hpp>
#include <vorrik_utils/error.hpp>

#include <Eigen/Core>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace rararerud_core::solver {

/// A mass matrix or constraint system of one world that does not factorise:
/// "constraint factorisation failed: {cause}". Finite input can meet it, so
/// it fails that world's step rather than breaking an invariant.
class FactorisationError : public vorrik_utils::Error {
public:
    explicit FactorisationError(std::string_view cause, std::optional<std::size_t> row = std::nullopt);

    /// The failing row within the factored matrix, when the failure has one.
    std::optional<std::size_t> row() const noexcept { return row_; }
    /// The failure of a block whose rows begin at row `first` of the whole
    /// matrix: the same text, its row counted in the whole matrix.
    FactorisationError in_rows_from(std::size_t first) const;

private:
    std::string cause_;
    std::optional<std::size_t> row_;
};

/// M_jj <- M_jj + d_j M_jj dt for every DOF.
void apply_joint_damping(algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                         std::span<const float> joint_damping, float dt);

/// Adds dt c_k j_k j_k^T to the force's mass-group block and records the
/// couplings in the elimination tree.
void apply_generalized_damping(algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                               std::span<std::size_t> elimination_parents, const DampingView& damping,
                               float dt);

/// Acceleration form: rhs_j -= v_j d_j M_jj, then M_jj += d_j M_jj dt.
void apply_joint_damping_with_acceleration_rhs(algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                               std::span<const float> joint_damping,
                                               std::span<const float> v, std::span<float> rhs, float dt);

/// Acceleration form: rhs -= c_k j_k (j_k . v), then the mass-matrix term.
void apply_generalized_damping_with_acceleration_rhs(algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                                     std::span<std::size_t> elimination_parents,
                                                     const DampingView& damping, std::span<const float> v,
                                                     std::span<float> rhs, float dt);

/// Makes `l` an ancestor of `m` in one block's tree (block-local indices),
/// keeping every chain strictly decreasing.
void record_coupling(std::span<std::size_t> block_parents, std::size_t l, std::size_t m);

/// Replaces one block by its inverse through the L^T L factorisation along
/// the block's elimination tree.
void invert_inertia_matrix2(algebra_sparse::BlockMap block, vorrik_utils::mem::ObjectPools& pool,
                            std::span<const std::size_t> parents);

/// Inverts every block in place.
void invert_diag_inertia_matrix(algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                std::span<const std::size_t> elimination_parents,
                                vorrik_utils::mem::ObjectPools& pool);

/// Solves M x = b in place, block by block (M is left unchanged).
void solve_diag_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                               std::span<const std::size_t> elimination_parents, std::span<float> b,
                               vorrik_utils::mem::ObjectPools& pool);

/// The L^T L factors of every block of a mass matrix, laid out like the
/// matrix values, with each block's elimination tree listed for the solves.
struct FactoredInertia {
    std::vector<float> factors;
    std::vector<algebra_sparse::TreePaths> trees;
};

/// Factors every block into `out`; the matrix is left unchanged.
void factorize_diag_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                   std::span<const std::size_t> elimination_parents, FactoredInertia& out);

/// x <- M^-1 x from the factors of `factorize_diag_inertia_matrix`.
void solve_factored_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                   FactoredInertia& factored, std::span<float> x);

/// Every row x of `rows` (n columns) <- L^-T x, with M~ = L^T L block by
/// block: the first half of a solve. For rows J, the rows' inner products
/// are J M~^-1 J^T.
void solve_transposed_factored_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                              FactoredInertia& factored, algebra_sparse::DenseMatrixMut rows);

/// x <- L^-1 x: the second half.
void solve_factor_factored_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                          FactoredInertia& factored, std::span<float> x);

/// x <- L^-T x: the first half, for one vector.
void solve_half_factored_inertia_matrix(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                        FactoredInertia& factored, std::span<float> x);

/// Where one block's part of a sparse row lies: the block, its first row,
/// the row's entry after the part and how many of the block's first rows
/// the half solve can leave non-zero (it passes entries only to lower rows).
struct RowBlockPart {
    std::size_t block;
    std::size_t first_row;
    std::size_t end;
    std::size_t head;
};

/// The entries of `row` (columns ascending) from entry `p` on that fall in
/// p's block, scattered into `x` (resized to the block's rows) and taken
/// through the first half of a solve, x <- L^-T x: a Jacobian row stays on
/// its DOFs' paths to the root, and x . x is this part's share of j M~^-1 j^T.
RowBlockPart half_solve_row_part(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                                 FactoredInertia& factored, const algebra_sparse::CsVecView& row, std::size_t p,
                                 std::vector<float>& x);

/// j M~^-1 j^T of one sparse row as the squared norm of its half solve, so
/// that it is never negative; `x` is scratch.
float factored_row_quadratic(const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix,
                             FactoredInertia& factored, const algebra_sparse::CsVecView& row,
                             std::vector<float>& x);

/// A_ii <- A_ii scale_i + add_i.
void scale_add_diag_elements(Eigen::Ref<Eigen::MatrixXf> matrix, std::span<const float> scale,
                             std::span<const float> add);

/// The damped free velocity: p = M (v + dt a) + dt (f - c) with the undamped
/// M, then M is damped in place into M~, its block factors go to `factored`,
/// and v_free = M~^-1 p by their solves. `momentum` and `v_free` hold n
/// entries each.
void compute_free_velocity_factored(ImpulseDynamicSystem& system, FactoredInertia& factored,
                                    std::span<float> momentum, std::span<float> v_free);

/// The free velocity in the factor's coordinates, u_f = L v_f = L^-T p:
/// as `compute_free_velocity_factored` without the second half of the solve.
void compute_free_half_velocity(ImpulseDynamicSystem& system, FactoredInertia& factored, std::span<float> momentum,
                                std::span<float> u_free);

/// The no-row acceleration form: acceleration = M~^-1 (M a + f - c) with the
/// damping terms, then v += dt acceleration.
void integrate_without_rows(ImpulseDynamicSystem& system);

/// Panics unless PSOR's relaxation factor `relaxation` lies in [0, 2].
void check_relaxation(float relaxation);

/// A small stable identifier of the calling thread.
std::uint64_t current_thread_id();

Duration elapsed_since(std::chrono::steady_clock::time_point start);

}  // namespace rararerud_core::solver
