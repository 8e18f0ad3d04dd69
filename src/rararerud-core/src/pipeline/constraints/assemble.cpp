#include "rararerud_core/pipeline/constraints/build.hpp"

#include "rararerud_core/algorithm/impulse_method/writers.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/insertion_sort.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <algebra_sparse/ltl.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace rararerud_core::pipeline::constraints {

namespace {

namespace im = algorithm::impulse_method;
using island::ConstraintIsland;
using island::IslandArticulation;
using island::MassGroup;
using island::NONE;

namespace check = vorrik_utils::check;
using check::at;
using vorrik_utils::mem::make_room;

/// The hierarchy entry of the articulation owning velocity DOF `dof`.
const IslandArticulation& owner_of(const AssemblyInputs& in, std::uint64_t dof) {
    const std::uint64_t link = at(in.scene.dof_to_link, dof);
    const std::uint64_t articulation = at(in.scene.articulations.link_to_articulation, link);
    const std::uint64_t position = at(in.hierarchy.articulation_position, articulation);
    return at(in.hierarchy.articulations, position);
}

/// Scratch lists of one assembly, taken from the thread's pools.
struct Scratch {
    vorrik_utils::mem::Guard<std::vector<std::size_t>> columns;
    vorrik_utils::mem::Guard<std::vector<float>> values;
    vorrik_utils::mem::Guard<std::vector<std::pair<std::uint64_t, float>>> entries;
    /// The island of every DOF, NONE for a DOF the islands do not place.
    vorrik_utils::mem::Guard<std::vector<std::uint64_t>> dof_island;

    explicit Scratch(vorrik_utils::mem::ObjectPools& mems)
        : columns(mems.take<std::vector<std::size_t>>()),
          values(mems.take<std::vector<float>>()),
          entries(mems.take<std::vector<std::pair<std::uint64_t, float>>>()),
          dof_island(mems.take<std::vector<std::uint64_t>>()) {}
};

/// The island of velocity DOF `dof`: read from the scratch's table, or, for
/// a DOF the table does not place, looked up through the scene and the
/// hierarchy, which raise for a broken layout.
std::uint64_t island_of(const AssemblyInputs& in, const Scratch& scratch, std::uint64_t dof) {
    const std::vector<std::uint64_t>& table = *scratch.dof_island;
    if (dof < table.size() && table[dof] != NONE) return table[dof];
    return owner_of(in, dof).island;
}

/// (column, value) pairs into the scratch's two lists.
void split(const std::vector<std::pair<std::uint64_t, float>>& entries, Scratch& scratch) {
    scratch.columns->clear();
    scratch.values->clear();
    for (const auto& [column, value] : entries) {
        scratch.columns->push_back(column);
        scratch.values->push_back(value);
    }
}

/// Orders the scratch's (column, value) lists by `key` of the column.
template <class Key>
void sort_entries(Scratch& scratch, Key&& key) {
    auto& sorted = *scratch.entries;
    sorted.clear();
    for (std::size_t k = 0; k < scratch.columns->size(); ++k) {
        sorted.emplace_back((*scratch.columns)[k], (*scratch.values)[k]);
    }
    vorrik_utils::insertion_sort(sorted, [&](const auto& entry) { return key(entry.first); });
    split(sorted, scratch);
}

/// Appends the implicit damping rows of global mass group `group` (the
/// island's `local_group`-th) with columns local to the group; returns how
/// many were recorded.
std::uint64_t push_damping_rows(const AssemblyInputs& in, std::uint64_t group, std::uint64_t local_group,
                                im::IslandedDynamicSystem& system, Scratch& scratch) {
    const MassGroup& mass_group = in.hierarchy.mass_groups[group];
    const auto& forces = in.damping_forces;
    std::uint64_t recorded = 0;
    std::uint64_t node = at(in.damping_groups.group_lists, group).first;
    while (node != NONE) {
        const auto [term, next] = at(in.damping_groups.term_nodes, node);
        const std::uint64_t begin = at(forces.entry_offsets, term);
        const std::uint64_t end = at(forces.entry_offsets, term + 1);
        check::slice_index_order(begin, end);
        check::range(begin, end - begin, std::min(forces.entry_dofs.size(), forces.entry_weights.size()));
        auto& columns = *scratch.columns;
        auto& values = *scratch.values;
        columns.clear();
        values.clear();
        bool ascending = true;
        for (std::uint64_t e = begin; e < end; ++e) {
            const std::uint64_t dof = forces.entry_dofs[e];
            const IslandArticulation& owner = owner_of(in, dof);
            // A term reaching outside its group would land on another group's DOFs.
            if (owner.mass_group != group) {
                vorrik_utils::panic("implicit damping row {} reaches DOF {} outside its mass group {}", term, dof,
                                    group);
            }
            const auto& articulation = in.scene.articulations.articulations[owner.articulation];
            const std::uint64_t column = dof - articulation.dof_start + owner.group_dof_offset;
            if (!columns.empty() && column <= columns.back()) ascending = false;
            columns.push_back(column);
            values.push_back(forces.entry_weights[e]);
        }
        // Plug-ins list DOFs in their own order (a tendon's joint order), and a
        // group may place a later articulation first.
        if (!ascending) sort_entries(scratch, [](std::uint64_t column) { return column; });
        if (system.damping.push(local_group, at(forces.coefficients, term), mass_group.num_dof, *scratch.columns,
                                *scratch.values)) {
            ++recorded;
        }
        node = next;
    }
    return recorded;
}

/// Writes the group's dense block: its articulations' blocks on the diagonal,
/// zeros between them. The system stores blocks column by column; an
/// articulation's block is exactly symmetric (the inertia stage writes each
/// pairing to both its entries), so its rows are copied as columns.
void write_mass_block(const AssemblyInputs& in, const MassGroup& group, std::uint64_t block_start,
                      im::IslandedDynamicSystem& system) {
    const std::uint64_t n = group.num_dof;
    check::range(block_start, n * n, system.mass_matrix.size());
    float* block = system.mass_matrix.data() + block_start;
    // One articulation's block fills the whole group block.
    if (group.num_articulation != 1) std::fill(block, block + n * n, 0.0f);
    std::uint64_t row = 0;
    for (std::uint64_t j = 0; j < group.num_articulation; ++j) {
        const IslandArticulation& entry = at(in.hierarchy.articulations, group.articulation_start + j);
        const auto& articulation = at(in.scene.articulations.articulations, entry.articulation);
        const std::uint64_t m = articulation.num_dof;
        check::matrix_slice(row + m <= n);
        check::range(articulation.mass_matrix_offset, m * m, in.inertia.mass_matrix.size());
        const float* source = in.inertia.mass_matrix.data() + articulation.mass_matrix_offset;
        if (m == n) {
            std::copy_n(source, n * n, block);
        } else {
            for (std::uint64_t a = 0; a < m; ++a) std::copy_n(source + a * m, m, block + (row + a) * n + row);
        }
        row += m;
    }
}

void copy_dofs(std::span<const float> from, std::uint64_t first, std::uint64_t count, std::vector<float>& to,
               std::uint64_t at_index) {
    check::range(first, count, from.size());
    check::range(at_index, count, to.size());
    std::copy_n(from.begin() + first, count, to.begin() + at_index);
}

/// Adds `from[first .. first + count]` to `to` from `at_index` on.
void add_dofs(std::span<const float> from, std::uint64_t first, std::uint64_t count, std::vector<float>& to,
              std::uint64_t at_index) {
    check::range(first, count, from.size());
    check::range(at_index, count, to.size());
    for (std::uint64_t k = 0; k < count; ++k) to[at_index + k] += from[first + k];
}

/// Copies the group's per-DOF vectors and elimination parents to `cursor`
/// and notes the island of its DOFs in `dof_island`; returns the advanced
/// cursor.
std::uint64_t write_group_dofs(const AssemblyInputs& in, const MassGroup& group, std::uint64_t island,
                               std::uint64_t cursor, im::IslandedDynamicSystem& system,
                               std::vector<std::uint64_t>& dof_island) {
    for (std::uint64_t j = 0; j < group.num_articulation; ++j) {
        const IslandArticulation& entry = in.hierarchy.articulations[group.articulation_start + j];
        const auto& articulation = in.scene.articulations.articulations[entry.articulation];
        const std::uint64_t s = articulation.dof_start;
        const std::uint64_t m = articulation.num_dof;
        copy_dofs(in.dofs.vel, s, m, system.v, cursor);
        copy_dofs(in.dofs.acc, s, m, system.acceleration, cursor);
        copy_dofs(in.explicit_forces.forces, s, m, system.explicit_force, cursor);
        copy_dofs(in.explicit_forces.accelerations, s, m, system.explicit_acceleration, cursor);
        copy_dofs(in.inertia.bias_force, s, m, system.bias_force, cursor);
        if (!in.inertia.half_step_correction.empty()) {
            add_dofs(in.inertia.half_step_correction, s, m, system.bias_force, cursor);
        }
        copy_dofs(in.scene.dof_acc_dampings, s, m, system.joint_damping, cursor);
        check::eq(articulation.dof_parents.size(), m);
        check::range(cursor, m, system.elimination_parents.size());
        check::range(s, m, dof_island.size());
        std::fill_n(dof_island.begin() + std::ptrdiff_t(s), m, island);
        // Parents count from the articulation's first DOF; the solver factors
        // whole group blocks, so they move with the articulation in its group.
        for (std::uint64_t k = 0; k < m; ++k) {
            const std::int64_t parent = articulation.dof_parents[k];
            system.elimination_parents[cursor + k] =
                parent < 0 ? algebra_sparse::kNoParent : static_cast<std::size_t>(parent) + entry.group_dof_offset;
        }
        cursor += m;
    }
    return cursor;
}

/// Refuses a step whose rows or islands the four-byte row maps cannot index.
void refuse_unindexable_rows(std::uint64_t rows, std::uint64_t islands) {
    constexpr std::uint64_t kMaxRows = std::numeric_limits<std::uint32_t>::max();
    if (rows > kMaxRows || islands > kMaxRows) {
        throw vorrik_utils::Error(fmt::format(
            "a step of {} constraint rows in {} islands exceeds the {} rows and islands its row maps index", rows,
            islands, kMaxRows));
    }
}

/// Counts every row of one kind in its island's partition (the `count`
/// field); returns whether the rows come island after island, and so keep
/// build order in island order. Otherwise notes each row's island in
/// `global_to_local`, which `place_rows` turns into the row's position: no
/// list per row besides the two remap lists, and none for rows in order.
template <class P>
bool count_rows(const AssemblyInputs& in, const Scratch& scratch, const buffer::GenericConstraintBuffer<P>& rows,
                std::vector<im::IslandPartition>& partitions, std::size_t im::IslandPartition::*count,
                std::vector<std::uint32_t>& global_to_local) {
    refuse_unindexable_rows(rows.num_rows(), partitions.size());
    const auto island_of_row = [&](std::uint64_t g) {
        const buffer::RowEntries entries = rows.row(g);
        return island_of(in, scratch, at(entries.columns, 0));
    };
    global_to_local.clear();
    bool in_order = true;
    std::uint64_t previous = 0;
    for (std::uint64_t g = 0; g < rows.num_rows(); ++g) {
        const std::uint64_t island = island_of_row(g);
        ++(at(partitions, island).*count);
        in_order = in_order && island >= previous;
        previous = island;
    }
    if (in_order) return true;
    // Every element is written below.
    global_to_local.resize(rows.num_rows());
    for (std::uint64_t g = 0; g < rows.num_rows(); ++g) global_to_local[g] = static_cast<std::uint32_t>(island_of_row(g));
    return false;
}

/// Gives every row its position: its island's first row (`offset`) plus the
/// rows of that island before it, in build order.
void place_rows(const std::vector<im::IslandPartition>& partitions, std::size_t im::IslandPartition::*offset,
                std::vector<std::uint64_t>& cursor, std::vector<std::uint32_t>& global_to_local,
                std::vector<std::uint32_t>& local_to_global) {
    cursor.assign(partitions.size(), 0);
    // The positions are a permutation of the rows: every element is written.
    local_to_global.resize(global_to_local.size());
    for (std::uint64_t g = 0; g < global_to_local.size(); ++g) {
        const std::uint64_t island = global_to_local[g];
        const std::uint64_t p = partitions[island].*offset + cursor[island]++;
        global_to_local[g] = static_cast<std::uint32_t>(p);
        local_to_global[p] = static_cast<std::uint32_t>(g);
    }
}

/// Row `g`'s entries ordered by island-local column, checked to lie in `island`.
im::ConstraintRow island_row(const AssemblyInputs& in, buffer::RowEntries entries, std::uint64_t g,
                             std::uint64_t island, float impulse, Scratch& scratch) {
    const auto& local = in.hierarchy.island_dof_index;
    auto& columns = *scratch.columns;
    auto& values = *scratch.values;
    columns.clear();
    values.clear();
    // A row's DOFs come in runs of one articulation, which has one owner:
    // the owner is looked up once per run.
    std::uint64_t run_begin = 0;
    std::uint64_t run_end = 0;
    bool ascending = true;
    for (std::size_t k = 0; k < entries.columns.size(); ++k) {
        const std::uint64_t dof = entries.columns[k];
        if (dof < run_begin || dof >= run_end) {
            const IslandArticulation& owner = owner_of(in, dof);
            if (owner.island != island) {
                vorrik_utils::panic("constraint row {} couples islands {} and {}", g, island, owner.island);
            }
            const auto& articulation = in.scene.articulations.articulations[owner.articulation];
            run_begin = articulation.dof_start;
            run_end = articulation.dof_start + articulation.num_dof;
        }
        if (!columns.empty() && local[dof] <= local[columns.back()]) ascending = false;
        columns.push_back(dof);
        values.push_back(entries.values[k]);
    }
    if (ascending) return {columns, values, impulse};
    // The island layout may place a higher articulation's DOFs first (a mass
    // group rooted at a later articulation), so ascending DOFs do not always
    // give ascending island columns.
    sort_entries(scratch, [&](std::uint64_t dof) { return local[dof]; });
    return {columns, values, impulse};
}

/// Refused here, before the rows are copied into the islands, rather than
/// by the solve, after.
void refuse_oversized_dense_islands(const AssemblyInputs& in, const std::vector<im::IslandPartition>& partitions) {
    for (const im::IslandPartition& partition : partitions) {
        const std::uint64_t rows = partition.num_unilateral_rows + partition.num_equality_rows;
        if (rows > im::kDenseRowLimit) {
            im::refuse_oversized_dense_island(rows, in.backend.value_or(im::solver_backend_from_env()));
        }
    }
}

/// Room in the system for every row of both buffers, sized before the copy
/// so that a pile's first step does not hold doubled lists; entries and
/// parameters of a kind whose buffer lends them need none.
void reserve_rows(im::IslandedDynamicSystem& system, const buffer::GenericConstraintBuffer<im::UnilateralForceParams>& uni,
                  const buffer::GenericConstraintBuffer<im::ForceParams>& eq, std::size_t islands,
                  bool lend_unilateral, bool lend_equality) {
    const std::size_t nu = uni.num_rows();
    const std::size_t ne = eq.num_rows();
    for (algebra_sparse::CsrMatrixSet* set : {&system.unilateral.matrices, &system.equality.matrices}) {
        make_room(set->matrix_n_cols, islands);
        make_room(set->matrix_ranges, islands);
    }
    if (!lend_unilateral) {
        make_room(system.unilateral.matrices.col_indices, uni.values().size());
        make_room(system.unilateral.matrices.values, uni.values().size());
    }
    make_room(system.unilateral.matrices.row_offsets, nu + islands);
    if (!lend_equality) {
        make_room(system.equality.matrices.col_indices, eq.values().size());
        make_room(system.equality.matrices.values, eq.values().size());
    }
    make_room(system.equality.matrices.row_offsets, ne + islands);
    make_room(system.lambda, nu);
    // Lent parameter lists come with their rows.
    if (!lend_unilateral) {
        auto& u = system.unilateral;
        for (auto* list : {&u.bounciness, &u.position_error, &u.inv_eff_mass_scale, &u.inv_eff_mass_add,
                           &u.lambda_lower_bound, &u.lambda_upper_bound}) {
            make_room(*list, nu);
        }
        make_room(u.tangent_friction, nu);
    }
    if (!lend_equality) {
        auto& e = system.equality;
        for (auto* list : {&e.position_error, &e.inv_eff_mass_scale, &e.inv_eff_mass_add}) make_room(*list, ne);
    }
    make_room(system.eq_lambda, ne);
}

/// Whether a row's entries all lie in `island`, map to strictly ascending
/// island columns and pass the writers' value checks, so that they become
/// island entries by a change of column alone; any other row takes the
/// general path, which sorts it or raises.
bool in_island_order(const std::vector<std::uint64_t>& dof_island, std::span<const std::uint64_t> local,
                     std::uint64_t island, std::span<const algebra_sparse::SparseIndex> columns,
                     std::span<const float> values) {
    std::uint64_t previous = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::uint64_t dof = columns[k];
        if (dof >= dof_island.size() || dof >= local.size() || dof_island[dof] != island) return false;
        const std::uint64_t column = local[dof];
        if (k > 0 && column <= previous) return false;
        const float value = values[k];
        if (!std::isfinite(value) || !(std::abs(value) > im::kWriterZeroThreshold)) return false;
        previous = column;
    }
    return true;
}

/// Writes row `g`'s entries, ordered by `island_row` and checked as the
/// writers check them, as island `island`'s to `to_columns` and `to_values`,
/// which may be the row's own lists.
void write_ordered_entries(const AssemblyInputs& in, buffer::RowEntries entries, std::uint64_t g,
                           std::uint64_t island, float impulse, std::span<algebra_sparse::SparseIndex> to_columns,
                           std::span<float> to_values, Scratch& scratch) {
    const auto& local = in.hierarchy.island_dof_index;
    const im::ConstraintRow row = island_row(in, entries, g, island, impulse, scratch);
    im::check_island_row(local, row);
    for (std::size_t k = 0; k < row.dofs.size(); ++k) {
        to_columns[k] = static_cast<algebra_sparse::SparseIndex>(local[row.dofs[k]]);
        to_values[k] = row.values[k];
    }
}

/// The islands' matrices made from the buffer's own entries, for rows that
/// keep build order: the set takes the buffer's entry lists, each row's
/// columns become island columns in place (reordered as `island_row` orders
/// them, checked as the writers check them).
template <class P>
void lend_rows(const AssemblyInputs& in, buffer::GenericConstraintBuffer<P>& rows, algebra_sparse::CsrMatrixSet& set,
               const std::vector<im::IslandPartition>& partitions, std::size_t im::IslandPartition::*offset,
               std::size_t im::IslandPartition::*count, Scratch& scratch) {
    rows.swap_entries(set.col_indices, set.values);
    const std::span<const algebra_sparse::SparseIndex> offsets = rows.row_offsets();
    const auto& local = in.hierarchy.island_dof_index;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const std::uint64_t first = partitions[i].*offset;
        const std::uint64_t end_row = first + partitions[i].*count;
        check::range(first, end_row - first, rows.num_rows());
        const std::size_t first_entry = offsets[first];
        const std::size_t first_row_offset = set.row_offsets.size();
        set.row_offsets.push_back(0);
        for (std::uint64_t g = first; g < end_row; ++g) {
            const std::size_t begin = offsets[g];
            const std::size_t size = offsets[g + 1] - begin;
            const std::span<algebra_sparse::SparseIndex> columns =
                std::span<algebra_sparse::SparseIndex>(set.col_indices).subspan(begin, size);
            const std::span<const float> values = std::span<const float>(set.values).subspan(begin, size);
            if (in_island_order(*scratch.dof_island, local, i, columns, values)) {
                // Island columns are below the DOF count, which the buffer
                // checked to fit.
                for (algebra_sparse::SparseIndex& column : columns) {
                    column = static_cast<algebra_sparse::SparseIndex>(local[column]);
                }
            } else {
                write_ordered_entries(in, buffer::RowEntries{columns, values}, g, i, rows.lambda_at(g), columns,
                                      std::span<float>(set.values).subspan(begin, size), scratch);
            }
            set.row_offsets.push_back(offsets[g + 1] - first_entry);
        }
        set.matrix_n_cols.push_back(partitions[i].num_dofs);
        set.matrix_ranges.push_back(
            {first_entry, offsets[end_row] - first_entry, first_row_offset, end_row - first + 1});
    }
}

/// Writes row `g`'s parameters and starting impulse at system row `p`, as
/// `im::push_unilateral_row_params` appends a record's, read from the
/// buffer's lists.
void copy_unilateral_params(const buffer::GenericConstraintBuffer<im::UnilateralForceParams>& rows, std::uint64_t g,
                            std::uint64_t p, const im::RowOrder& order, std::size_t first_row,
                            im::IslandedDynamicSystem& system) {
    const buffer::UnilateralRowLists& from = rows.param_lists();
    im::UnilateralConstraints& uni = system.unilateral;
    uni.bounciness[p] = from.bounciness[g];
    uni.inv_eff_mass_scale[p] = from.inv_eff_mass_scale[g];
    uni.inv_eff_mass_add[p] = from.inv_eff_mass_add[g];
    uni.position_error[p] = from.position_error[g];
    uni.lambda_lower_bound[p] = from.lambda_lower_bound[g];
    uni.lambda_upper_bound[p] = from.lambda_upper_bound[g];
    uni.tangent_friction[p] = im::island_row_kind(order, first_row, from.kinds[g]);
    system.lambda[p] = rows.lambda_at(g);
}

/// Writes a row's entries to `to_columns` and `to_values` as island entries
/// when they become ones by a change of column alone, as `in_island_order`
/// tells in one pass with the copy; false otherwise.
bool copy_in_island_order(const std::vector<std::uint64_t>& dof_island, std::span<const std::uint64_t> local,
                          std::uint64_t island, buffer::RowEntries entries,
                          std::span<algebra_sparse::SparseIndex> to_columns, std::span<float> to_values) {
    const std::size_t placed = std::min(dof_island.size(), local.size());
    std::uint64_t previous = 0;
    for (std::size_t k = 0; k < entries.columns.size(); ++k) {
        const std::uint64_t dof = entries.columns[k];
        const float value = entries.values[k];
        if (dof >= placed || dof_island[dof] != island) return false;
        const std::uint64_t column = local[dof];
        if (k > 0 && column <= previous) return false;
        if (!std::isfinite(value) || !(std::abs(value) > im::kWriterZeroThreshold)) return false;
        // Island columns are below the DOF count, which the buffer checked to fit.
        to_columns[k] = static_cast<algebra_sparse::SparseIndex>(column);
        to_values[k] = value;
        previous = column;
    }
    return true;
}

/// The islands' unilateral matrices and parameters copied from the buffer in
/// island order, for rows that do not keep build order. A row that becomes
/// island entries by a change of column alone is copied as it lies; any
/// other is ordered by `island_row` and checked as the writers check it.
/// Every row and entry is copied once, so the lists take their lengths first
/// and are written in place.
void gather_unilateral_rows(const AssemblyInputs& in,
                            const buffer::GenericConstraintBuffer<im::UnilateralForceParams>& rows,
                            const ConstraintData& out, im::IslandedDynamicSystem& system, Scratch& scratch) {
    algebra_sparse::CsrMatrixSet& set = system.unilateral.matrices;
    const auto& local = in.hierarchy.island_dof_index;
    const im::RowOrder order = out.unilateral_order();
    std::size_t at = set.values.size();
    set.col_indices.resize(at + rows.values().size());
    set.values.resize(at + rows.values().size());
    im::UnilateralConstraints& uni = system.unilateral;
    for (auto* list : {&uni.bounciness, &uni.position_error, &uni.inv_eff_mass_scale, &uni.inv_eff_mass_add,
                       &uni.lambda_lower_bound, &uni.lambda_upper_bound, &system.lambda}) {
        list->resize(rows.num_rows());
    }
    uni.tangent_friction.resize(rows.num_rows());
    for (std::size_t i = 0; i < system.partitions.size(); ++i) {
        const im::IslandPartition& partition = system.partitions[i];
        const std::size_t first_entry = at;
        const std::size_t first_row_offset = set.row_offsets.size();
        set.row_offsets.push_back(0);
        for (std::uint64_t k = 0; k < partition.num_unilateral_rows; ++k) {
            const std::uint64_t p = partition.unilateral_row_offset + k;
            const std::uint64_t g = out.unilateral_local_to_global[p];
            const buffer::RowEntries entries = rows.row(g);
            const std::size_t size = entries.columns.size();
            const auto to_columns = std::span(set.col_indices).subspan(at, size);
            const auto to_values = std::span(set.values).subspan(at, size);
            if (!copy_in_island_order(*scratch.dof_island, local, i, entries, to_columns, to_values)) {
                write_ordered_entries(in, entries, g, i, rows.lambda_at(g), to_columns, to_values, scratch);
            }
            copy_unilateral_params(rows, g, p, order, partition.unilateral_row_offset, system);
            at += size;
            // Island entries are no more than the buffer's, which it checked to fit.
            set.row_offsets.push_back(static_cast<algebra_sparse::SparseIndex>(at - first_entry));
        }
        set.matrix_n_cols.push_back(partition.num_dofs);
        set.matrix_ranges.push_back(
            {first_entry, at - first_entry, first_row_offset, set.row_offsets.size() - first_row_offset});
    }
    check::eq(at, set.values.size());
}

/// Lends the unilateral rows' parameter lists to the system, as their
/// entries are, each friction row's normal row made island-local, and copies
/// their starting impulses.
void lend_unilateral_params(buffer::GenericConstraintBuffer<im::UnilateralForceParams>& rows,
                            im::IslandedDynamicSystem& system) {
    rows.swap_params(system.unilateral);
    system.lambda.assign(rows.lambdas().begin(), rows.lambdas().end());
    auto& kinds = system.unilateral.tangent_friction;
    for (const im::IslandPartition& partition : system.partitions) {
        im::make_friction_rows_island_local(
            check::slice(kinds, partition.unilateral_row_offset, partition.num_unilateral_rows),
            partition.unilateral_row_offset);
    }
}

/// Takes the lent parameter lists back, each friction row's normal row in
/// build order again.
void take_back_unilateral_params(ConstraintData& data) {
    auto& kinds = data.system.unilateral.tangent_friction;
    for (const im::IslandPartition& partition : data.system.partitions) {
        for (solver::UnilateralRowKind& kind :
             check::slice(kinds, partition.unilateral_row_offset, partition.num_unilateral_rows)) {
            // Back to the build-order index it was pushed with.
            if (kind.is_tangent()) {
                kind.normal_jacobi_index =
                    static_cast<std::uint32_t>(kind.normal_jacobi_index + partition.unilateral_row_offset);
            }
        }
    }
    data.buffers.unilateral.swap_params(data.system.unilateral);
}

}  // namespace

void take_back_lent_entries(ConstraintData& data) {
    auto& unilateral = data.buffers.unilateral;
    auto& equality = data.buffers.equality;
    if (unilateral.entries_lent()) {
        unilateral.swap_entries(data.system.unilateral.matrices.col_indices, data.system.unilateral.matrices.values);
    }
    if (unilateral.params_lent()) take_back_unilateral_params(data);
    if (equality.entries_lent()) {
        equality.swap_entries(data.system.equality.matrices.col_indices, data.system.equality.matrices.values);
    }
    if (equality.params_lent()) equality.swap_params(data.system.equality);
}

void assemble_islanded_system(const AssemblyInputs& in, ConstraintData& out,
                              vorrik_utils::mem::ObjectPools& mems) {
    const auto& hierarchy = in.hierarchy;
    im::IslandedDynamicSystem& system = out.system;
    system.reset(in.scene.num_dof_vel, hierarchy.mass_matrix_size);
    system.partitions.assign(hierarchy.islands.size(), im::IslandPartition{});
    Scratch scratch(mems);
    scratch.dof_island->assign(in.scene.num_dof_vel, NONE);

    std::uint64_t cursor = 0;
    std::uint64_t damping_rows = 0;
    for (std::size_t i = 0; i < hierarchy.islands.size(); ++i) {
        const ConstraintIsland& island = hierarchy.islands[i];
        im::IslandPartition& partition = system.partitions[i];
        partition.dof_offset = cursor;
        partition.num_dofs = island.num_dof;
        partition.massgroup_offset = system.block_row_offsets.size();
        partition.num_massgroups = island.num_mass_group;
        partition.mass_element_offset = island.mass_matrix_offset;
        partition.num_mass_elements = island.mass_matrix_size;
        partition.damping_force_offset = damping_rows;
        partition.has_joint_damping = island.has_acc_damping ? 1 : 0;

        check::range(island.mass_matrix_offset, island.mass_matrix_size, system.mass_matrix.size());
        check::range(island.mass_group_start, island.num_mass_group, hierarchy.mass_groups.size());
        system.block_row_offsets.push_back(0);
        system.block_element_offsets.push_back(0);
        std::uint64_t group_rows = 0;
        std::uint64_t group_elements = 0;
        for (std::uint64_t k = 0; k < island.num_mass_group; ++k) {
            const std::uint64_t g = island.mass_group_start + k;
            const MassGroup& group = hierarchy.mass_groups[g];
            damping_rows += push_damping_rows(in, g, k, system, scratch);
            write_mass_block(in, group, island.mass_matrix_offset + group.mass_matrix_offset, system);
            check::range(group.articulation_start, group.num_articulation, hierarchy.articulations.size());
            cursor = write_group_dofs(in, group, i, cursor, system, *scratch.dof_island);
            group_rows += group.num_dof;
            group_elements += group.num_dof * group.num_dof;
            system.block_row_offsets.push_back(group_rows);
            system.block_element_offsets.push_back(group_elements);
        }
        partition.num_damping_forces = damping_rows - partition.damping_force_offset;
    }
    check::eq(cursor, system.v.size());

    auto& unilateral = out.buffers.unilateral;
    auto& equality = out.buffers.equality;
    // Rows in build order keep their positions, so that the buffer's entries
    // can serve as the islands' matrix as they lie.
    const bool lend_unilateral = count_rows(in, scratch, unilateral, system.partitions,
                                            &im::IslandPartition::num_unilateral_rows, out.unilateral_global_to_local);
    const bool lend_equality = count_rows(in, scratch, equality, system.partitions,
                                          &im::IslandPartition::num_equality_rows, out.equality_global_to_local);
    std::uint64_t unilateral_rows = 0;
    std::uint64_t equality_rows = 0;
    for (im::IslandPartition& partition : system.partitions) {
        partition.unilateral_row_offset = unilateral_rows;
        partition.equality_row_offset = equality_rows;
        unilateral_rows += partition.num_unilateral_rows;
        equality_rows += partition.num_equality_rows;
    }
    refuse_oversized_dense_islands(in, system.partitions);
    auto island_cursor = mems.take<std::vector<std::uint64_t>>();
    out.unilateral_local_to_global.clear();
    out.equality_local_to_global.clear();
    if (!lend_unilateral) {
        place_rows(system.partitions, &im::IslandPartition::unilateral_row_offset, *island_cursor,
                   out.unilateral_global_to_local, out.unilateral_local_to_global);
    }
    if (!lend_equality) {
        place_rows(system.partitions, &im::IslandPartition::equality_row_offset, *island_cursor,
                   out.equality_global_to_local, out.equality_local_to_global);
    }
    reserve_rows(system, unilateral, equality, hierarchy.islands.size(), lend_unilateral, lend_equality);

    if (lend_unilateral) {
        lend_rows(in, unilateral, system.unilateral.matrices, system.partitions,
                  &im::IslandPartition::unilateral_row_offset, &im::IslandPartition::num_unilateral_rows, scratch);
        lend_unilateral_params(unilateral, system);
    }
    if (lend_equality) {
        lend_rows(in, equality, system.equality.matrices, system.partitions,
                  &im::IslandPartition::equality_row_offset, &im::IslandPartition::num_equality_rows, scratch);
        equality.swap_params(system.equality);
        system.eq_lambda.assign(equality.lambdas().begin(), equality.lambdas().end());
    }
    // Rows that do not keep build order are copied with their starting
    // impulses, island after island.
    if (!lend_unilateral) gather_unilateral_rows(in, unilateral, out, system, scratch);
    for (std::size_t i = 0; i < hierarchy.islands.size() && !lend_equality; ++i) {
        const im::IslandPartition& partition = system.partitions[i];
        im::IslandEqualityConstraintsWriter writer(system, hierarchy.island_dof_index, partition.num_dofs);
        for (std::uint64_t k = 0; k < partition.num_equality_rows; ++k) {
            const std::uint64_t g = out.equality_local_to_global[partition.equality_row_offset + k];
            writer.push(island_row(in, equality.row(g), g, i, equality.lambda_at(g), scratch), equality.params_at(g));
        }
    }
}

}  // namespace rararerud_core::pipeline::constraints
