#pragma once

// The dense back end of the primal Newton solver: every buffer of one solve
// in a workspace found again by its size key, evaluation of cost, gradient,
// row impulses and the lower triangle of the Hessian, and a Cholesky solve
// that reuses its factor while the Hessian stays the same (24 DOFs and more).
//
// Cost C, gradient g, Hessian H and step d as in primal_newton.hpp. In the
// workspace: `velocity` v, `gradient` g, `hessian` the lower triangle of H,
// `step` d, `equality_forces` and `unilateral_forces` the impulses lambda,
// `row_curvature` the diagonal of B per row, `cone_blocks` each sliding
// contact's Hessian in r (cone.hpp).

#include "rararerud_core/solver/cone.hpp"
#include "rararerud_core/solver/constraint_model.hpp"
#include "rararerud_core/solver/workspace_pool.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// From this many DOFs on, the Hessian and its factor are kept while the
/// rows' states do not change.
inline constexpr std::size_t kFactorCacheMinDofs = 24;

struct CachedPrimalWorkspace {
    CachedPrimalWorkspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral);

    std::size_t num_dofs() const { return std::size_t(velocity.size()); }

    Eigen::MatrixXf mass;  // M~, both triangles
    Eigen::VectorXf velocity;
    Eigen::VectorXf gradient;
    Eigen::MatrixXf hessian;  // lower triangle
    Eigen::VectorXf step;
    Eigen::VectorXf velocity_residual;  // v - v_f
    Eigen::VectorXf momentum_residual;  // M~ (v - v_f)
    Eigen::VectorXf mass_step;          // M~ d
    std::vector<float> equality_forces;
    std::vector<float> unilateral_forces;
    std::vector<float> row_curvature;
    std::vector<float> assembled_curvature;
    std::vector<ConeZone> row_zones;
    std::vector<ConeZone> assembled_zones;
    std::vector<std::array<float, kMaxContactDim * kMaxContactDim>> cone_blocks;
    PrimalConstraintEvaluationPlan evaluation;
    ContactHessianScratch contact_scratch;
    Eigen::MatrixXf factored_hessian;  // empty below kFactorCacheMinDofs
    Eigen::MatrixXf factor;
    bool factor_valid = false;
    bool states_recorded = false;
};

/// Retained bytes of a workspace for (n, n_e, n_u), saturating.
std::uint64_t workspace_byte_estimate(std::uint64_t n, std::uint64_t num_equality, std::uint64_t num_unilateral);

/// The dense workspaces of one thread.
class PrimalWorkspacePool : public WorkspacePool<CachedPrimalWorkspace> {
public:
    CachedPrimalWorkspace& workspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral);
};

/// The rows one solve works on (empty views for an island without rows).
struct PrimalRows {
    const EqualityConstraintsView& equality;
    const UnilateralConstraintsView& unilateral;
    const ConstraintModel& model;
};

struct PrimalEvaluation {
    float cost = 0.0f;
    float kinetic = 0.0f;
    /// The Hessian of the last assembly (and its factor) still holds.
    bool unchanged = false;
};

/// Cost, gradient and row impulses at `workspace.velocity`; the Hessian is
/// assembled unless unchanged.
PrimalEvaluation evaluate_primal_full(std::span<const float> v_free, const PrimalRows& rows,
                                      CachedPrimalWorkspace& workspace);

/// Gradient, impulses and cost at v + alpha d from the plan's step rates,
/// without touching the Hessian (24 DOFs and more). `kinetic` is K(alpha).
PrimalEvaluation evaluate_primal_trial(float alpha, float kinetic, const PrimalRows& rows,
                                       CachedPrimalWorkspace& workspace);

/// The cost of `evaluate_primal_trial`, bit for bit, and whether the Hessian
/// would be unchanged, writing nothing: what a line-search trial decides on.
PrimalEvaluation evaluate_primal_trial_cost(float alpha, float kinetic, const PrimalRows& rows,
                                            CachedPrimalWorkspace& workspace);

/// Solves hessian x = step in place. False when the factorisation fails or
/// x is not finite.
bool solve_cholesky_in_place(CachedPrimalWorkspace& workspace, bool reuse);

/// H += x a a^T on the lower triangle (DOFs of the row ascending).
void add_rank_one(Eigen::Ref<Eigen::MatrixXf> hessian, const algebra_sparse::CsVecView& row, float x);

/// gradient -= lambda a, then H += w a a^T when w != 0.
void add_row_force_and_rank_one(Eigen::Ref<Eigen::VectorXf> gradient, Eigen::Ref<Eigen::MatrixXf> hessian,
                                const algebra_sparse::CsVecView& row, float lambda, float curvature);

}  // namespace rararerud_core::solver
