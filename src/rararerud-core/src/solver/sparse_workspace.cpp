/*
 * Holds the buffers a sparse solve reuses, measures the memory they keep and bounds it through a
 * pool. The pool finds a workspace by its DOF, equality and unilateral counts or builds one, and
 * prepare_effective_mass copies the mass blocks into that same workspace. size_values fits the
 * matrix values to the current pattern and marks the old factor unusable. Buffers can grow after
 * insertion, so trim_retained measures them again before it evicts.
 */
#include "rararerud_core/solver/sparse_workspace.hpp"

#include "rararerud_core/solver/primal_workspace.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

template <class T>
std::uint64_t list_bytes(const std::vector<T>& list, std::uint64_t size) {
    return sat_mul(list.capacity(), size);
}

// Counts 24 bytes for each outer slot, used or not, plus 8 for each element the inner lists have
// room for. An outer capacity of 4 holding lists of capacity 3 and 5 gives 96 + 24 + 40 = 160.
std::uint64_t lists_bytes(const IndexLists& lists) {
    std::uint64_t total = sat_mul(lists.capacity(), 24);
    for (const auto& list : lists) total = sat_add(total, list_bytes(list, 8));
    return total;
}

// Free capacity and stored items together: the table's capacity.
std::uint64_t map_bytes(const SlotMap& map) { return sat_mul(map.capacity(), 17); }

}  // namespace

// Rebuilds the index lists only when the block sizes differ from the stored ones, but copies the
// values on each call. Offsets {0, 3, 5} give sizes {3, 2}, row offsets {0, 3, 5}, element offsets
// {0, 9, 13} and row_to_block {0, 0, 0, 1, 1}.
void EffectiveMassSnapshot::assign(const as::DiagonalBlockMatrixView& mass) {
    const std::span<const std::size_t> o = mass.block_row_offsets;
    check::matrix_index(!o.empty());
    const std::size_t blocks = o.size() - 1;
    bool same = block_sizes.size() == blocks;
    // Stops at the first differing size, so later offsets may still be unchecked; the rebuild loop
    // checks them itself before subtracting.
    for (std::size_t b = 0; same && b < blocks; ++b) {
        check::slice_index_order(o[b], o[b + 1]);
        same = block_sizes[b] == o[b + 1] - o[b];
    }
    if (!same) {
        block_sizes.clear();
        block_row_offsets.clear();
        block_element_offsets.clear();
        row_to_block.clear();
        std::size_t rows = 0, elements = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            check::slice_index_order(o[b], o[b + 1]);
            const std::size_t s = o[b + 1] - o[b];
            block_sizes.push_back(s);
            block_row_offsets.push_back(rows);
            block_element_offsets.push_back(elements);
            row_to_block.insert(row_to_block.end(), s, b);
            rows += s;
            elements += s * s;
        }
        // The closing totals give both offset lists one entry more than there are blocks; the size
        // check below reads the last one.
        block_row_offsets.push_back(rows);
        block_element_offsets.push_back(elements);
    }
    if (mass.values.size() < block_element_offsets.back()) {
        vorrik_utils::panic("block holds fewer than {} values", block_element_offsets.back());
    }
    values.resize(mass.values.size());
    std::copy(mass.values.begin(), mass.values.end(), values.begin());
}

// Computes y = mass * x one dense block at a time. y must not overlap x, because later rows of a
// block still read x after earlier rows have written y.
void multiply_effective_mass(const as::DiagonalBlockMatrixView& mass, std::span<const float> x, std::span<float> y) {
    check::eq(x.size(), mass.dim());
    check::eq(y.size(), mass.dim());
    for (std::size_t b = 0; b < mass.num_blocks(); ++b) {
        const as::ConstBlockMap block = mass.view_block(b);
        const std::size_t s = mass.block_row_offsets[b];
        const auto k = std::size_t(block.rows());
        for (std::size_t j = 0; j < k; ++j) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < k; ++c) sum += block(Eigen::Index(j), Eigen::Index(c)) * x[s + c];
            y[s + j] = sum;
        }
    }
}

// Sizes what depends on the three counts alone. The matrix values are left to size_values, because
// their lengths come from the pattern.
SparseWorkspace::SparseWorkspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral)
    : pattern(n),
      gradient(n, 0.0f),
      step(n, 0.0f),
      solve_scratch(n, 0.0f),
      trial_velocity(n, 0.0f),
      velocity_residual(n, 0.0f),
      mass_step(n, 0.0f),
      equality_forces(num_equality, 0.0f),
      unilateral_forces(num_unilateral, 0.0f) {
    evaluation.resize(num_equality, num_unilateral);
    contact_scratch.resize(n);
}

std::uint64_t SparseWorkspace::retained_bytes() const {
    const SparsePattern& p = pattern;
    std::uint64_t total = 0;
    for (const auto* list :
         {&p.neighbour_scratch, &p.permutation, &p.inverse_permutation, &p.hessian_rows, &p.hessian_columns,
          &p.diagonal_slots, &p.column_scatter, &contact_scratch.contact_dofs, &contact_scratch.previous_dofs,
          &effective_mass.block_sizes,
          &effective_mass.block_row_offsets, &effective_mass.block_element_offsets, &effective_mass.row_to_block}) {
        total = sat_add(total, list_bytes(*list, 8));
    }
    for (const IndexLists* lists :
         {&p.adjacency, &p.cached_adjacency, &p.column_rows, &p.column_slots, &p.row_columns, &p.row_slots}) {
        total = sat_add(total, lists_bytes(*lists));
    }
    total = sat_add(total, sat_mul(p.elimination_sets.capacity(), 24));
    total = sat_add(total, p.alive.capacity() / 8 + contact_scratch.dof_marks.capacity() / 8);
    total = sat_add(total, sat_add(map_bytes(p.hessian_slot_map), map_bytes(p.factor_slot_map)));
    const PrimalConstraintEvaluationPlan& plan = evaluation;
    // These are counted by current length, unlike the index lists and matrix values, which are
    // counted by capacity.
    for (const auto* list : {&gradient, &step, &solve_scratch, &trial_velocity, &velocity_residual, &mass_step,
                             &plan.equality_residuals, &plan.unilateral_residuals, &plan.equality_step_rates,
                             &plan.unilateral_step_rates, &equality_forces, &unilateral_forces}) {
        total = sat_add(total, sat_mul(list->size(), 4));
    }
    total = sat_add(total, sat_mul(std::uint64_t(contact_scratch.row_jacobian.size()), 4));
    total = sat_add(total, sat_mul(std::uint64_t(contact_scratch.weighted_jacobian.size()), 4));
    for (const auto* list : {&hessian_values, &factored_values, &factor_values, &effective_mass.values}) {
        total = sat_add(total, list_bytes(*list, 4));
    }
    return total;
}

// The factor gets dof_count entries plus one for each row listed in column_rows: 3 DOFs with
// columns of 2, 1 and 0 rows need 6. resize leaves surviving entries as they were, so clearing
// factor_valid is what marks them stale.
void SparseWorkspace::size_values() {
    const std::size_t hessian = pattern.hessian_rows.size();
    std::size_t factor = pattern.dof_count;
    for (const auto& rows : pattern.column_rows) factor += rows.size();
    hessian_values.resize(hessian, 0.0f);
    factored_values.resize(hessian, 0.0f);
    factor_values.resize(factor, 0.0f);
    factor_valid = false;
}

SparseWorkspace& SparseWorkspacePool::workspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral) {
    if (SparseWorkspace* found = find(n, num_equality, num_unilateral)) return *found;
    auto created = std::make_unique<SparseWorkspace>(n, num_equality, num_unilateral);
    // Measured first, since the move below leaves created empty.
    const std::uint64_t bytes = created->retained_bytes();
    make_room(bytes);
    return insert(std::move(created), n, num_equality, num_unilateral, bytes);
}

void SparseWorkspacePool::prepare_effective_mass(std::size_t n, std::size_t num_equality, std::size_t num_unilateral,
                                                 const as::DiagonalBlockMatrixView& mass) {
    workspace(n, num_equality, num_unilateral).effective_mass.assign(mass);
}

// Rebuilds the total from zero out of fresh measurements, then evicts until it fits the budget or
// no entry is left. Don't keep a reference from workspace across this call.
void SparseWorkspacePool::trim_retained() {
    retained_total_ = 0;
    for (Entry& e : entries_) {
        e.retained = e.workspace->retained_bytes();
        retained_total_ = sat_add(retained_total_, e.retained);
    }
    while (!entries_.empty() && retained_total_ > kWorkspacePoolBytes) evict_oldest();
}

}  // namespace rararerud_core::solver
