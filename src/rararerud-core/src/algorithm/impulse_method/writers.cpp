/*
 * Appends constraint rows to the islanded system, translating degree-of-freedom and row numbers
 * into the island's own. Each push first checks the row, then appends its parameters and impulse,
 * and last its matrix entries. The order matters: a row that fails the check leaves the lists
 * unchanged, and an accepted row adds one element to each parallel list.
 */
#include "rararerud_core/algorithm/impulse_method/writers.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_core::algorithm::impulse_method {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

void append_entries(as::CsrMatrixBuilder& builder, std::span<const std::size_t> island_dof_index,
                    const ConstraintRow& row) {
    if (row.dofs.empty()) {
        // An empty row still takes its place in the matrix, so that matrix rows and parameter
        // lists keep the same numbering.
        builder.push_empty_row();
        return;
    }
    as::CsVecBuilder entries = builder.row(kWriterZeroThreshold);
    // The unchecked indexing relies on check_island_row having run on the same row.
    for (std::size_t p = 0; p < row.dofs.size(); ++p) entries.push(island_dof_index[row.dofs[p]], row.values[p]);
}

}  // namespace

// Every entry is checked before the row touches the system.
void check_island_row(std::span<const std::size_t> island_dof_index, const ConstraintRow& row) {
    check::eq(row.dofs.size(), row.values.size());
    std::size_t previous = 0;
    for (std::size_t p = 0; p < row.dofs.size(); ++p) {
        // previous holds an island column, not the row's own index. If dofs 7 and 9 map to columns
        // 2 and 3, the second entry is checked with previous 2 and column 3; the first has no
        // predecessor and passes null.
        const std::size_t col = check::at(island_dof_index, row.dofs[p]);
        as::check_sparse_entry(row.values[p], kWriterZeroThreshold, p > 0 ? &previous : nullptr, col);
        previous = col;
    }
}

void push_equality_row_params(IslandedDynamicSystem& system, const ForceParams& params, float impulse) {
    EqualityConstraints& eq = system.equality;
    eq.inv_eff_mass_scale.push_back(params.inv_eff_mass_scale);
    eq.inv_eff_mass_add.push_back(params.inv_eff_mass_add);
    eq.position_error.push_back(params.position_error);
    system.eq_lambda.push_back(impulse);
}

namespace {

/// System row `system_row` counted from the island's first row `first_row`.
std::size_t island_normal_row(std::size_t system_row, std::size_t first_row) {
    // Row numbers are unsigned, so a row before the island would wrap in the subtraction. With
    // first_row 40, system row 43 becomes 3, while 39 panics.
    if (system_row < first_row) {
        vorrik_utils::panic("normal row {} of a friction row is not in the island starting at row {}", system_row,
                            first_row);
    }
    return system_row - first_row;
}

/// A friction row of `friction` whose normal row is build row `build_row`,
/// in the island starting at system row `first_row`.
solver::UnilateralRowKind island_tangent(const RowOrder& row_map, std::size_t first_row, std::size_t build_row,
                                         float friction) {
    // row_map turns the build row into a system row, then the island's first row is taken off.
    // Build row 5 mapped to 43 gives 3 when first_row is 40.
    return solver::UnilateralRowKind::coulomb_tangent(island_normal_row(row_map.at(build_row), first_row), friction);
}

solver::UnilateralRowKind row_kind(const RowOrder& row_map, std::size_t first_row,
                                   const UnilateralForceParams& params) {
    if (!params.tangent_friction) return solver::UnilateralRowKind::normal();
    return island_tangent(row_map, first_row, params.tangent_friction->normal_jacobi_index,
                          params.tangent_friction->friction);
}

}  // namespace

// Expects normal indices that are already system rows, so no row_map is needed. Run it once per
// set of rows: a second run would subtract first_row again.
void make_friction_rows_island_local(std::span<solver::UnilateralRowKind> kinds, std::size_t first_row) {
    for (solver::UnilateralRowKind& kind : kinds) {
        // No larger than the index it replaces.
        if (kind.is_tangent()) {
            kind.normal_jacobi_index = static_cast<std::uint32_t>(island_normal_row(kind.normal_jacobi_index, first_row));
        }
    }
}

solver::UnilateralRowKind island_row_kind(const RowOrder& row_map, std::size_t first_row,
                                          solver::UnilateralRowKind kind) {
    if (!kind.is_tangent()) return solver::UnilateralRowKind::normal();
    return island_tangent(row_map, first_row, kind.normal_jacobi_index, kind.friction);
}

void push_unilateral_row_params(IslandedDynamicSystem& system, const RowOrder& row_map,
                                std::size_t first_row, const UnilateralForceParams& params, float impulse) {
    // Worked out before the first append, because it can panic and the lists would then differ in
    // length.
    const solver::UnilateralRowKind kind = row_kind(row_map, first_row, params);
    UnilateralConstraints& uni = system.unilateral;
    uni.bounciness.push_back(params.bounciness);
    uni.inv_eff_mass_scale.push_back(params.inv_eff_mass_scale);
    uni.inv_eff_mass_add.push_back(params.inv_eff_mass_add);
    // The velocity bias travels in the list named position_error, and the view passes it on under
    // that name.
    uni.position_error.push_back(params.velocity_bias);
    uni.lambda_lower_bound.push_back(params.lambda_lower_bound);
    uni.lambda_upper_bound.push_back(params.lambda_upper_bound);
    uni.tangent_friction.push_back(kind);
    system.lambda.push_back(impulse);
}

IslandEqualityConstraintsWriter::IslandEqualityConstraintsWriter(IslandedDynamicSystem& system,
                                                                 std::span<const std::size_t> island_dof_index,
                                                                 std::size_t num_dofs)
    : system_(system), island_dof_index_(island_dof_index), builder_(system.equality.matrices, num_dofs) {}

void IslandEqualityConstraintsWriter::push(const ConstraintRow& row, const ForceParams& params) {
    check_island_row(island_dof_index_, row);
    push_equality_row_params(system_, params, row.impulse);
    append_entries(builder_, island_dof_index_, row);
}

// first_row is the island's first unilateral row in the system and stays fixed while rows are
// pushed; friction rows refer to their normal rows relative to it.
IslandUnilateralConstraintsWriter::IslandUnilateralConstraintsWriter(IslandedDynamicSystem& system,
                                                                     std::span<const std::size_t> island_dof_index,
                                                                     std::size_t num_dofs,
                                                                     const RowOrder& row_map,
                                                                     std::size_t first_row)
    : system_(system),
      island_dof_index_(island_dof_index),
      row_map_(row_map),
      first_row_(first_row),
      builder_(system.unilateral.matrices, num_dofs) {}

void IslandUnilateralConstraintsWriter::push(const ConstraintRow& row, const UnilateralForceParams& params) {
    check_island_row(island_dof_index_, row);
    // A friction row needs its normal row's place to be known to row_map by now, whether or not
    // that row has been pushed.
    push_unilateral_row_params(system_, row_map_, first_row_, params, row.impulse);
    append_entries(builder_, island_dof_index_, row);
}

}  // namespace rararerud_core::algorithm::impulse_method
