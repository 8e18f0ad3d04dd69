#pragma once

// The per-solve row model of the primal Newton solver: row weights and
// biases, contacts grouped from their rows, the rows' cost terms and the
// residuals that the solver keeps current along its steps.
//
// Per row i (M~ the damped mass matrix, v_entry the velocity at the start of
// the step):
//   A_ii = |L^-T J_i^T|^2 = J_i M~^-1 J_i^T, M~ = L^T L      effective_mass_diagonal
//   R_i  = (inv_eff_mass_scale_i - 1) A_ii + inv_eff_mass_add_i, the
//          regularisation the dense back end adds to A_ii
//   D_i  = 1 / max(R_i, 1e-6 max(A_ii, 1e-20))               row_weight
//   b_i  = position_error_i on equality rows,
//          bounciness_i (J_i v_entry) + position_error_i on unilateral rows
//                                                           unilateral_bias
//   s_i  = J_i v + b_i                                      residuals
// Cost of an equality row: 1/2 D_i s_i^2, impulse -D_i s_i. A plain unilateral
// row with bounds [lo, hi] (box_row_term), f = -D_i s_i:
//   lo <= f <= hi   impulse f, cost 1/2 D_i s_i^2, curvature D_i
//   else            impulse the bound passed (lo tested first),
//                   cost -lambda s_i - lambda^2 / (2 D_i), curvature 0

#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/cone_zone.hpp"
#include "rararerud_core/solver/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// Most friction rows one contact may carry.
inline constexpr std::size_t kMaxTangentRows = 5;

/// The friction rows attached to one normal row, in row order.
struct ContactRows {
    std::array<std::uint64_t, kMaxTangentRows> tangent_rows{};
    std::uint8_t tangent_count = 0;
    /// The parting its normal bias holds (`part_sliding_contacts`).
    float parting = 0.0f;

    std::span<const std::uint64_t> tangents() const { return std::span(tangent_rows).first(tangent_count); }
};

/// Pooled; the solver resizes every list itself, so capacity survives.
struct ConstraintModel {
    std::vector<float> equality_weights;
    std::vector<float> unilateral_weights;
    std::vector<float> unilateral_bias;
    std::vector<ContactRows> contacts;
    /// Unilateral rows of kind `Normal`, ascending.
    std::vector<std::uint64_t> primary_rows;
    /// Rows through the factor's first half, a group at a time.
    std::vector<float> half_row;
};

/// Row residuals s = J v + b and step rates J d, kept along the Newton steps.
struct PrimalConstraintEvaluationPlan {
    std::vector<float> equality_residuals;
    std::vector<float> unilateral_residuals;
    std::vector<float> equality_step_rates;
    std::vector<float> unilateral_step_rates;
    bool residuals_ready = false;

    void resize(std::size_t num_equality, std::size_t num_unilateral);
};

/// What a row contributes at residual s: its impulse, cost, curvature and
/// state.
template <class T>
struct BasicRowTerm {
    T force = 0;
    T cost = 0;
    T curvature = 0;
    ConeZone zone = ConeZone::inactive;
};
using RowTerm = BasicRowTerm<float>;

/// A plain unilateral row with impulse bounds [lo, hi] (lower bound tested
/// first).
RowTerm box_row_term(float s, float weight, float lo, float hi);
/// The same in double, where differences of row costs must be resolved.
BasicRowTerm<double> box_row_term(double s, double weight, double lo, double hi);

/// D = 1 / max((scale - 1) A + add, 1e-6 max(A, 1e-20)); a NaN gives the floor.
float row_weight(float effective_mass, float scale, float add);

/// J_i M~^-1 J_i^T of one row from the block factors of M~ (`damped_mass`
/// factored in `factored`): the squared norm of the row's half solve, block
/// by block. Row columns are checked against the DOF count; `half_row` is
/// scratch.
float effective_mass_diagonal(const algebra_sparse::CsVecView& row,
                              const algebra_sparse::DiagonalBlockMatrixViewMut& damped_mass, FactoredInertia& factored,
                              std::vector<float>& half_row);

/// Weights, biases (from the velocity `v_entry` at the start of the step)
/// and contact grouping, with the effective masses from the factors of M~.
void build_constraint_model(ConstraintModel& model, const ConstraintsView& constraints,
                            const algebra_sparse::DiagonalBlockMatrixViewMut& damped_mass, FactoredInertia& factored,
                            std::span<const float> v_entry);

/// Which contacts `part_sliding_contacts` parts: a guess from a velocity
/// before the solve weighs every contact; a correction from a solve's
/// velocity only those the guess or an earlier correction parted, so that a
/// contact's parting falls to zero at most once and the corrections cannot
/// cycle.
enum class Parting : std::uint8_t { guess, correction };

/// Sets the parting of each contact that slides at `v` (its cone in the
/// cone zone) to its slip in the cone's coordinates, |mu_k (s_k + f_k / D_k)|
/// over its friction rows: the residual beyond the rows' own softness,
/// which vanishes as the contact comes to stick. A correction keeps the
/// parting of a contact its parting lifted off (a corner of a sliding box
/// set down with none pressed and threw it), and every other contact parts
/// by 0. Each normal bias moves with its parting; returns the largest
/// change.
///
/// The cone parts a sliding contact at that slip, the edge of its cone of
/// velocities, which Coulomb friction does not, and throws a sliding body
/// up: held in the normal bias, the parting keeps a sliding contact's
/// surfaces together.
float part_sliding_contacts(ConstraintModel& model, const UnilateralConstraintsView& unilateral,
                            std::span<const float> v, Parting which);

/// s = J v + bias for every row, unless the plan's residuals are ready.
void prepare_primal_residuals(std::span<const float> v, const EqualityConstraintsView& equality,
                              const UnilateralConstraintsView& unilateral, std::span<const float> unilateral_bias,
                              PrimalConstraintEvaluationPlan& plan);

/// The step rates J d of every row for the Newton step d.
void prepare_step_rates(std::span<const float> d, const EqualityConstraintsView& equality,
                        const UnilateralConstraintsView& unilateral, PrimalConstraintEvaluationPlan& plan);

/// The constraint part of the cost at v, from the Jacobians directly.
float evaluate_constraint_cost(std::span<const float> v, const EqualityConstraintsView& equality,
                               const UnilateralConstraintsView& unilateral, const ConstraintModel& model);

/// The constraint part of the cost at the residuals s + alpha J d of the
/// plan, each row's term in double.
double constraint_cost_on_ray(float alpha, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                              const PrimalConstraintEvaluationPlan& plan);

/// acceleration = (new - old) / dt and v = new, per DOF.
void write_velocity_state(std::span<float> v, std::span<float> acceleration, std::span<const float> new_velocity,
                          float dt);

}  // namespace rararerud_core::solver
