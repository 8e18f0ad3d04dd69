#pragma once

// Which way a projected Gauss-Seidel sweep over the contact and limit rows
// runs, and which rows weigh in its fixed-point stop. Swept in build order
// only, every sweep carries the rows' changes the same way through a stack of
// bodies, which then sways and walks: where bodies rest on each other every
// second sweep runs back from the last row. Where no row stands between two
// mass groups the order carries nothing from body to body, and the sweeps run
// one way, which needs fewer of them.

#include "rararerud_core/solver/types.hpp"

#include <algebra_sparse/diagonal_block.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rararerud_core::solver {

/// Sweeps after which the alternating sweeps repeat their order.
inline constexpr std::uint32_t kAlternatingPeriod = 2;

/// Whether row `row` of `uni` is friction: a contact's friction row, or a
/// force bounded on both sides, such as a joint's friction loss (a bounded
/// force on one DOF) or friction between two links held to a fixed cone.
/// Limits and contact normals are bounded on one side only.
inline bool frictional(const UnilateralConstraintsView& uni, std::size_t row) {
    return uni.tangent_friction[row].is_tangent() ||
           (uni.lambda_lower_bound[row] < 0.0f && uni.lambda_upper_bound[row] > 0.0f &&
            std::isfinite(uni.lambda_lower_bound[row]) && std::isfinite(uni.lambda_upper_bound[row]));
}

/// How one solve sweeps its contact and limit rows.
struct SweepOrder {
    /// 1 one way, `kAlternatingPeriod` forward and back in turn.
    std::uint32_t period = 1;
    /// Whether a friction row's change weighs in how near the sweeps stand to
    /// their fixed point, or only its own tolerance holds it.
    bool friction_weighed = true;

    /// Whether sweep `sweep` of a solve (0 for the first) runs from the last row to the first.
    constexpr bool backward(std::uint64_t sweep) const { return period > 1 && sweep % period == 1; }
    /// Whether row `row` of `uni` weighs in the stop.
    bool weighed(const UnilateralConstraintsView& uni, std::size_t row) const {
        return friction_weighed || !frictional(uni, row);
    }
};

/// Whether a row of `uni` other than a contact's friction row acts on DOFs
/// of two mass groups (`row_to_block` maps a DOF to its group): bodies
/// resting on each other.
bool couples_mass_groups(const UnilateralConstraintsView& uni, std::span<const std::size_t> row_to_block);

/// The order of `type`'s sweeps over an island's rows `uni`, its mass matrix
/// `mass_matrix`. The over-relaxed sweeps run one way, every row weighed.
/// PGS alternates where bodies rest on each other, judged a pair of sweeps
/// at a time with the friction rows held to their own tolerance: much of a
/// friction row's slow change is a stress no motion of the bodies answers,
/// which only its softness pulls back. Elsewhere PGS runs one way, the
/// friction rows weighed only on a body alone (one mass group of at most six
/// DOFs), whose slips are all its own motion: unweighed there, the stop
/// leaves a body's load split unevenly between its corners. Friction here is
/// what `frictional` says, a joint's friction loss included.
SweepOrder sweep_order(SolverType type, const UnilateralConstraintsView& uni,
                       const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix);

}  // namespace rararerud_core::solver
