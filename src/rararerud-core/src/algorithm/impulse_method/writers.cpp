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
        builder.push_empty_row();
        return;
    }
    as::CsVecBuilder entries = builder.row(kWriterZeroThreshold);
    for (std::size_t p = 0; p < row.dofs.size(); ++p) entries.push(island_dof_index[row.dofs[p]], row.values[p]);
}

}  // namespace

// Every entry is checked before the row touches the system.
void check_island_row(std::span<const std::size_t> island_dof_index, const ConstraintRow& row) {
    check::eq(row.dofs.size(), row.values.size());
    std::size_t previous = 0;
    for (std::size_t p = 0; p < row.dofs.size(); ++p) {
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

solver::UnilateralRowKind row_kind(const RowOrder& row_map, std::size_t first_row,
                                   const UnilateralForceParams& params) {
    if (!params.tangent_friction) return solver::UnilateralRowKind::normal();
    const std::size_t build_row = params.tangent_friction->normal_jacobi_index;
    const std::size_t system_row = row_map.at(build_row);
    if (system_row < first_row) {
        vorrik_utils::panic("normal row {} of a friction row is not in the island starting at row {}", system_row,
                            first_row);
    }
    return solver::UnilateralRowKind::coulomb_tangent(system_row - first_row, params.tangent_friction->friction);
}

}  // namespace

void push_unilateral_row_params(IslandedDynamicSystem& system, const RowOrder& row_map,
                                std::size_t first_row, const UnilateralForceParams& params, float impulse) {
    const solver::UnilateralRowKind kind = row_kind(row_map, first_row, params);
    UnilateralConstraints& uni = system.unilateral;
    uni.bounciness.push_back(params.bounciness);
    uni.inv_eff_mass_scale.push_back(params.inv_eff_mass_scale);
    uni.inv_eff_mass_add.push_back(params.inv_eff_mass_add);
    uni.position_error.push_back(params.velocity_bias);
    uni.lambda_lower_bound.push_back(params.lambda_lower_bound);
    uni.lambda_upper_bound.push_back(params.lambda_upper_bound);
    uni.tangent_friction.push_back(kind);
    system.lambda.push_back(impulse);
}

void append_unilateral_rows_params(IslandedDynamicSystem& system, const RowOrder& row_map,
                                   std::size_t first_row, std::span<const UnilateralForceParams> params,
                                   std::span<const float> impulses) {
    check::eq(params.size(), impulses.size());
    UnilateralConstraints& uni = system.unilateral;
    const std::size_t at = system.lambda.size();
    const std::size_t end = at + params.size();
    // Every list is sized once and written by index: a push per field and
    // row would check each list's room every time.
    for (auto* list : {&uni.bounciness, &uni.inv_eff_mass_scale, &uni.inv_eff_mass_add, &uni.position_error,
                       &uni.lambda_lower_bound, &uni.lambda_upper_bound, &system.lambda}) {
        check::eq(list->size(), at);
        list->resize(end);
    }
    check::eq(uni.tangent_friction.size(), at);
    uni.tangent_friction.resize(end);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const UnilateralForceParams& p = params[k];
        uni.bounciness[at + k] = p.bounciness;
        uni.inv_eff_mass_scale[at + k] = p.inv_eff_mass_scale;
        uni.inv_eff_mass_add[at + k] = p.inv_eff_mass_add;
        uni.position_error[at + k] = p.velocity_bias;
        uni.lambda_lower_bound[at + k] = p.lambda_lower_bound;
        uni.lambda_upper_bound[at + k] = p.lambda_upper_bound;
        // Field by field: a whole-record copy would be read back from the
        // stack right after its fields were written there, which stalls.
        const solver::UnilateralRowKind kind = row_kind(row_map, first_row, p);
        solver::UnilateralRowKind& slot = uni.tangent_friction[at + k];
        slot.normal_jacobi_index = kind.normal_jacobi_index;
        slot.friction = kind.friction;
        slot.tag = kind.tag;
        system.lambda[at + k] = impulses[k];
    }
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
    push_unilateral_row_params(system_, row_map_, first_row_, params, row.impulse);
    append_entries(builder_, island_dof_index_, row);
}

}  // namespace rararerud_core::algorithm::impulse_method
