/*
 * Names the solver types and checks that the views handed to a solver agree in length and stay
 * within their index ranges. ImpulseDynamicSystem::validate is the widest check and calls the
 * constraint and damping checks for the parts that are present. A mismatch stops through check::eq
 * or a panic.
 */
#include "rararerud_core/solver/types.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_core::solver {
namespace check = vorrik_utils::check;

// The switch has no default, so an integer cast to a value outside the enum falls through to the
// panic.
std::string_view debug_name(SolverType type) {
    switch (type) {
        case SolverType::PGS: return "PGS";
        case SolverType::PVSOR: return "PVSOR";
        case SolverType::PSOR: return "PSOR";
        case SolverType::Newton: return "Newton";
    }
    vorrik_utils::panic("invalid solver type {}", static_cast<int>(type));
}

// Each per-row list must have exactly one entry per Jacobian row, since a row number indexes them
// all.
void UnilateralConstraintsView::assert_valid() const {
    const std::size_t rows = num_rows();
    for (std::size_t len : {bounciness.size(), position_error.size(), inv_eff_mass_scale.size(),
                            inv_eff_mass_add.size(), lambda_lower_bound.size(), lambda_upper_bound.size(),
                            tangent_friction.size()}) {
        check::eq(len, rows);
    }
}

// Returns views into the shared pools, so nothing is copied and the pools must outlive the result.
// A range with first_index 4 and 3 entries needs at least 7 column indices. k itself must be below
// ranges.size().
algebra_sparse::CsVecView DampingView::force(std::size_t k) const {
    const algebra_sparse::CsVecRange& r = ranges[k];
    if (r.first_index + r.num_entries > col_indices.size() || r.first_value + r.num_entries > values.size()) {
        vorrik_utils::panic("damping force {} out of bounds of the damping pools", k);
    }
    return {col_indices.subspan(r.first_index, r.num_entries), values.subspan(r.first_value, r.num_entries)};
}

// Checks list lengths and mass group indices only; whether a range fits its pools is checked by
// force when that range is read.
void DampingView::validate(std::size_t num_mass_groups) const {
    if (ranges.size() != coefficients.size()) vorrik_utils::panic("jacobian length must equal damping length");
    if (articulation_indices.size() != coefficients.size()) {
        vorrik_utils::panic("articulation_indices length must equal num_damping_forces");
    }
    for (std::size_t g : articulation_indices) {
        if (g >= num_mass_groups) {
            vorrik_utils::panic("mass group index {} out of bounds (num_mass_groups = {})", g, num_mass_groups);
        }
    }
}

void ImpulseDynamicSystem::validate() const {
    const std::size_t n = v.size();
    // Without constraints the lengths of lambda and eq_lambda are not looked at.
    if (constraints) {
        check::eq(lambda.size(), constraints->unilateral.num_rows());
        check::eq(eq_lambda.size(), constraints->equality.num_rows());
        check::eq(constraints->equality.jacobian.n_cols, n);
        check::eq(constraints->unilateral.jacobian.n_cols, n);
        constraints->unilateral.assert_valid();
        const EqualityConstraintsView& eq = constraints->equality;
        for (std::size_t len : {eq.position_error.size(), eq.inv_eff_mass_scale.size(), eq.inv_eff_mass_add.size()}) {
            check::eq(len, eq.num_rows());
        }
    }
    check::eq(bias_force.size(), n);
    check::eq(explicit_acceleration.size(), n);
    // The back ends index these by DOF too; a short one would be read past its end.
    check::eq(explicit_force.size(), n);
    check::eq(acceleration.size(), n);
    check::eq(elimination_parents.size(), n);
    check::eq(mass_matrix.dim(), n);
    if (joint_damping) check::eq(joint_damping->size(), n);
    if (damping.num_damping_forces() > 0) {
        // Block offsets hold one entry more than there are blocks, so {0, 6, 9} means 2 groups.
        // The empty case is split off because 0 - 1 would wrap to a huge count and let any index
        // pass.
        damping.validate(mass_matrix.block_row_offsets.empty() ? 0 : mass_matrix.block_row_offsets.size() - 1);
    }
}

}  // namespace rararerud_core::solver
