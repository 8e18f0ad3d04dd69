/*
 * Holds many islands in shared flat arrays and solves them. After reset, the rows, damping forces,
 * block offsets and partitions are filled in anew, and each partition says which slices belong to
 * its island. solve then estimates the cost of each island, runs the islands in parallel or in
 * sequence, and can condense their outputs into a report. Lists that describe the same rows must
 * grow together, since the views cut them with the same row range.
 */
#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"

#include "rararerud_core/algorithm/impulse_method/parallel_task.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <algorithm>

namespace rararerud_core::algorithm::impulse_method {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

/// Folds one island's iteration result over its `rows` rows into a summary
/// of `counted` rows so far, the mean weighted by rows.
void fold_iterations(const solver::IslandIterationResult& r, std::uint64_t rows, std::uint64_t& counted,
                     std::uint64_t& max_iter, float& mean_iter, float& min_residual, float& max_residual) {
    max_iter = std::max(max_iter, r.num_iter);
    // Rows act as weights: 10 iterations over 6 rows followed by 4 over 2 rows give (4 * 2 + 10 *
    // 6) / 8 = 8.5. The divisor must not be zero, so the caller skips empty row sets.
    mean_iter = (float(r.num_iter) * float(rows) + mean_iter * float(counted)) / float(counted + rows);
    min_residual = std::min(min_residual, r.residual);
    max_residual = std::max(max_residual, r.residual);
    counted += rows;
}

void condense(const std::vector<solver::IslandSolverOutput>& outputs, const std::vector<IslandPartition>& partitions,
              SolveConstraintsReport& report) {
    // Clears the totals but keeps the island entries, whose link lists can then reuse their
    // storage after the clear below.
    report.reset_summary();
    report.num_islands = outputs.size();
    std::uint64_t rows_e = 0, rows_u = 0;
    for (const solver::IslandSolverOutput& o : outputs) {
        if (o.num_equality_rows > 0) {
            fold_iterations(o.equality_iter_result, o.num_equality_rows, rows_e, report.max_equality_iter,
                            report.mean_equality_iter, report.min_equality_residual, report.max_equality_residual);
        }
        if (o.num_unilateral_rows > 0) {
            fold_iterations(o.unilateral_iter_result, o.num_unilateral_rows, rows_u, report.max_unilateral_iter,
                            report.mean_unilateral_iter, report.min_unilateral_residual,
                            report.max_unilateral_residual);
            // The stop reason serves as an index, so unilateral_stops needs a slot for each of its
            // values.
            ++report.unilateral_stops[std::size_t(o.unilateral_iter_result.stop)];
        }
        report.max_island_constraints =
            std::max(report.max_island_constraints, o.num_equality_rows + o.num_unilateral_rows);
    }
    report.num_equality = rows_e;
    report.num_unilateral = rows_u;
    report.islands.resize(outputs.size());
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        IslandSolveReport& island = report.islands[k];
        island.elapsed = outputs[k].elapsed;
        island.num_unilateral_rows = outputs[k].num_unilateral_rows;
        island.num_equality_rows = outputs[k].num_equality_rows;
        island.num_dof = partitions[k].num_dofs;
        // The outputs carry no links or articulation count, so both are left empty here;
        // compute_aabb yields an inverted box until the links are filled in.
        island.num_articulation = 0;
        island.links.clear();
    }
}

}  // namespace

solver::UnilateralConstraintsView UnilateralConstraints::view(std::size_t island, std::size_t first_row,
                                                              std::size_t end_row) const {
    // The matrix is picked by island number and the other lists by row range, so both must
    // describe the same island.
    solver::UnilateralConstraintsView out{
        matrices.view(island),
        check::slice_range(tangent_friction, first_row, end_row),
        check::slice_range(bounciness, first_row, end_row),
        check::slice_range(position_error, first_row, end_row),
        check::slice_range(inv_eff_mass_scale, first_row, end_row),
        check::slice_range(inv_eff_mass_add, first_row, end_row),
        check::slice_range(lambda_lower_bound, first_row, end_row),
        check::slice_range(lambda_upper_bound, first_row, end_row),
    };
    out.assert_valid();
    return out;
}

void UnilateralConstraints::clear() {
    matrices.clear();
    for (auto* list : {&bounciness, &position_error, &inv_eff_mass_scale, &inv_eff_mass_add, &lambda_lower_bound,
                       &lambda_upper_bound}) {
        list->clear();
    }
    tangent_friction.clear();
}

solver::EqualityConstraintsView EqualityConstraints::view(std::size_t island, std::size_t first_row,
                                                          std::size_t end_row) const {
    return {matrices.view(island), check::slice_range(position_error, first_row, end_row),
            check::slice_range(inv_eff_mass_scale, first_row, end_row),
            check::slice_range(inv_eff_mass_add, first_row, end_row)};
}

void EqualityConstraints::clear() {
    matrices.clear();
    position_error.clear();
    inv_eff_mass_scale.clear();
    inv_eff_mass_add.clear();
}

bool IslandedImplicitDampingForces::push(std::size_t mass_group, float coefficient, std::size_t dim,
                                         std::span<const std::size_t> columns, std::span<const float> values) {
    check::eq(columns.size(), values.size());
    const std::size_t indices_before = jacobians.indices.size();
    const std::size_t values_before = jacobians.values.size();
    try {
        as::CsVecSetBuilder builder(jacobians, dim, 1e-4f);
        for (std::size_t p = 0; p < columns.size(); ++p) builder.push(columns[p], values[p]);
        // When finish reports false, no coefficient or mass group is added, so those lists keep
        // one entry per recorded force.
        if (!builder.finish()) return false;
    } catch (...) {
        // The builder recorded the half-written force while unwinding; take it back.
        jacobians.indices.resize(indices_before);
        jacobians.values.resize(values_before);
        // Every completed force has one coefficient, so a surplus range can only come from the
        // force being undone.
        if (jacobians.ranges.size() > coefficients.size()) {
            jacobians.ranges.pop_back();
            jacobians.dims.pop_back();
        }
        throw;
    }
    coefficients.push_back(coefficient);
    articulation_indices.push_back(mass_group);
    return true;
}

solver::DampingView IslandedImplicitDampingForces::view(std::size_t first, std::size_t count) const {
    // Indices and values are passed whole because the ranges are handed on unshifted; only the
    // per-force lists are cut.
    return {jacobians.indices,
            jacobians.values,
            check::slice(jacobians.dims, first, count),
            check::slice(jacobians.ranges, first, count),
            check::slice(articulation_indices, first, count),
            check::slice(coefficients, first, count)};
}

void IslandedImplicitDampingForces::clear() {
    coefficients.clear();
    jacobians.clear();
    articulation_indices.clear();
}

void IslandedDynamicSystem::reset(std::size_t num_dofs, std::size_t num_mass_elements) {
    for (auto* list : {&v, &acceleration, &explicit_force, &explicit_acceleration, &bias_force, &joint_damping}) {
        // resize zeroes only the elements it adds; those already present keep their values from
        // the previous use, so they must be written before solving.
        list->resize(num_dofs, 0.0f);
    }
    elimination_parents.resize(num_dofs, 0);
    row_to_block.resize(num_dofs, 0);
    mass_matrix.resize(num_mass_elements, 0.0f);
    lambda.clear();
    eq_lambda.clear();
    unilateral.clear();
    equality.clear();
    block_row_offsets.clear();
    block_element_offsets.clear();
    damping.clear();
    partitions.clear();
    outputs.clear();
}

void IslandedDynamicSystem::solve(const IslandSolveParams& params, SolveConstraintsReport* report) {
    const std::size_t count = partitions.size();
    // Sized before any task starts, because the tasks write their outputs by index, possibly at
    // the same time.
    outputs.resize(count);
    if (count == 0) {
        if (report != nullptr) {
            report->reset_summary();
            report->islands.clear();
        }
        return;
    }
    // Each island needs its own matrix of both kinds, even when it has no rows of that kind,
    // because the views look matrices up by island number.
    if (unilateral.matrices.num_matrices() != count || equality.matrices.num_matrices() != count) {
        vorrik_utils::panic("islanded system holds {} unilateral and {} equality matrices for {} islands",
                            unilateral.matrices.num_matrices(), equality.matrices.num_matrices(), count);
    }
    prefix_cost_sums.resize(count);
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t rows = partitions[k].num_unilateral_rows + partitions[k].num_equality_rows;
        // Estimated work: 6 rows and 12 degrees of freedom cost 6 * (6 + 12) = 108. An island
        // without rows costs 0, so the running sum never falls, which the binary search in split
        // relies on.
        sum += static_cast<double>(rows * (rows + partitions[k].num_dofs));
        prefix_cost_sums[k] = sum;
    }
    const ParallelTask task{this, 0, count, 0.0};
    check::that(prefix_cost_sums[0] >= task.minus_cost, "prefix_cost_sums[0] >= minus_cost");
    if (solve_in_parallel(prefix_cost_sums)) {
        parallel_for_job(task, params);
    } else {
        task.run_inner(params, vorrik_utils::mem::mem_pool());
    }
    if (report != nullptr) condense(outputs, partitions, *report);
}

}  // namespace rararerud_core::algorithm::impulse_method
