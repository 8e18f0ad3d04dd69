/*
 * Turns lists of coupled DOFs into a fill-reducing elimination order and fixed value slots for a
 * sparse Hessian and its Cholesky factor. Couplings gather in adjacency, possibly repeated;
 * finish_pattern sorts them and, when they differ from the cached lists, runs the ordering and
 * then the slot assignment. The ordering leaves the filled graph in elimination_sets, which the
 * assignment reads and then releases, so the two must run in that sequence. Slot lookups go
 * through an open-addressed hash map.
 */
#include "rararerud_core/solver/sparse_pattern.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <bit>
#include <functional>
#include <queue>
#include <utility>

namespace rararerud_core::solver {
namespace check = vorrik_utils::check;

namespace {

void sort_unique(std::vector<std::size_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void insert_sorted(std::vector<std::size_t>& set, std::size_t value) {
    const auto it = std::lower_bound(set.begin(), set.end(), value);
    if (it == set.end() || *it != value) set.insert(it, value);
}

void truncate_all(IndexLists& lists) {
    for (auto& list : lists) list.clear();
}

}  // namespace

SparsePattern::SparsePattern(std::size_t n)
    : adjacency(n),
      cached_adjacency(n),
      elimination_sets(n),
      alive(n, false),
      degree(n, 0),
      permutation(n, 0),
      inverse_permutation(n, 0),
      diagonal_slots(n, 0),
      column_rows(n),
      column_slots(n),
      row_columns(n),
      row_slots(n),
      column_scatter(n, 0),
      dof_count(n) {
    neighbour_scratch.reserve(n);
}

namespace {

template <class Index>
void mark_index_clique(IndexLists& adjacency, std::size_t n, std::span<const Index> dofs) {
    // The whole list is checked before the first push. {2, 5, 7} then gives three couplings stored
    // as six entries, since the ordering needs both directions.
    for (std::size_t d : dofs) check::matrix_index(d < n && d < adjacency.size());
    for (std::size_t i = 0; i < dofs.size(); ++i) {
        for (std::size_t j = i + 1; j < dofs.size(); ++j) {
            if (dofs[i] == dofs[j]) continue;
            adjacency[dofs[i]].push_back(dofs[j]);
            adjacency[dofs[j]].push_back(dofs[i]);
        }
    }
}

}  // namespace

void mark_clique(IndexLists& adjacency, std::size_t n, std::span<const std::size_t> dofs) {
    mark_index_clique(adjacency, n, dofs);
}

void mark_clique(IndexLists& adjacency, std::size_t n, std::span<const algebra_sparse::SparseIndex> dofs) {
    mark_index_clique(adjacency, n, dofs);
}

void SparsePattern::mark_clique(std::span<const std::size_t> dofs) { solver::mark_clique(adjacency, dof_count, dofs); }

void SparsePattern::mark_clique(std::span<const algebra_sparse::SparseIndex> dofs) {
    solver::mark_clique(adjacency, dof_count, dofs);
}

void SparsePattern::clear_couplings() { truncate_all(adjacency); }

// Returns false when the couplings match the cached ones, and the order and slot numbers then stay
// as they were. Sorting comes first because the lists are compared element by element.
bool SparsePattern::finish_pattern() {
    for (auto& list : adjacency) sort_unique(list);
    if (ordering_valid && cached_adjacency == adjacency) return false;
    cached_adjacency.resize(adjacency.size());
    for (std::size_t i = 0; i < adjacency.size(); ++i) {
        cached_adjacency[i].assign(adjacency[i].begin(), adjacency[i].end());
    }
    order_minimum_degree();
    analyse();
    ordering_valid = true;
    return true;
}

// Greedy minimum degree: takes the live DOF with the fewest live neighbours, joins those
// neighbours to one another as the fill its elimination causes, and repeats. Ties go to the lower
// DOF. For a centre 0 coupled to 1, 2 and 3, the order is 1, 2, 0, 3 and no fill arises.
void SparsePattern::order_minimum_degree() {
    const std::size_t n = dof_count;
    for (std::size_t i = 0; i < n; ++i) elimination_sets[i].assign(adjacency[i].begin(), adjacency[i].end());
    std::fill(alive.begin(), alive.end(), true);
    using Candidate = std::pair<std::size_t, std::size_t>;  // (degree, DOF)
    std::vector<Candidate> storage;
    storage.reserve(n);
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue(std::greater<>{}, std::move(storage));
    for (std::size_t i = 0; i < n; ++i) {
        degree[i] = elimination_sets[i].size();
        queue.emplace(degree[i], i);
    }
    for (std::size_t p = 0; p < n; ++p) {
        std::size_t d = 0;
        while (true) {
            if (queue.empty()) vorrik_utils::panic("active sparse ordering candidate must exist");
            const Candidate top = queue.top();
            queue.pop();
            // A degree change pushes a new entry and leaves the old one queued, so entries for
            // eliminated DOFs or outdated degrees are dropped here.
            if (alive[top.second] && degree[top.second] == top.first) {
                d = top.second;
                break;
            }
        }
        permutation[p] = d;
        inverse_permutation[d] = p;
        neighbour_scratch.clear();
        for (std::size_t m : elimination_sets[d]) {
            // Eliminated DOFs stay in the sets because analyse needs those edges, so they are
            // filtered out here and in the degree count below.
            if (alive[m]) neighbour_scratch.push_back(m);
        }
        for (std::size_t a = 0; a < neighbour_scratch.size(); ++a) {
            for (std::size_t b = a + 1; b < neighbour_scratch.size(); ++b) {
                insert_sorted(elimination_sets[neighbour_scratch[a]], neighbour_scratch[b]);
                insert_sorted(elimination_sets[neighbour_scratch[b]], neighbour_scratch[a]);
            }
        }
        alive[d] = false;
        degree[d] = 0;
        for (std::size_t m : neighbour_scratch) {
            degree[m] = std::size_t(std::count_if(elimination_sets[m].begin(), elimination_sets[m].end(),
                                                  [&](std::size_t x) { return alive[x]; }));
            queue.emplace(degree[m], m);
        }
    }
}

// Numbers Hessian slots by DOF and factor slots by elimination position. With two coupled DOFs,
// the Hessian slots are 0 for (0,0), 1 for (1,0) and 2 for (1,1).
void SparsePattern::analyse() {
    const std::size_t n = dof_count;
    hessian_slot_map.clear();
    hessian_rows.clear();
    hessian_columns.clear();
    for (std::size_t i = 0; i < n; ++i) {
        hessian_slot_map.emplace(pair_key(i, i, n), hessian_rows.size());
        hessian_rows.push_back(i);
        hessian_columns.push_back(i);
        for (std::size_t j : adjacency[i]) {
            if (j <= i) continue;
            hessian_slot_map.emplace(pair_key(j, i, n), hessian_rows.size());
            hessian_rows.push_back(j);
            hessian_columns.push_back(i);
        }
    }
    truncate_all(column_rows);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b : elimination_sets[a]) {
            if (b <= a) continue;
            const std::size_t p = inverse_permutation[a];
            const std::size_t q = inverse_permutation[b];
            // The DOF eliminated earlier gives the column and the later one the row, which keeps
            // the factor lower triangular.
            column_rows[std::min(p, q)].push_back(std::max(p, q));
        }
    }
    for (auto& list : column_rows) sort_unique(list);
    truncate_all(column_slots);
    truncate_all(row_columns);
    truncate_all(row_slots);
    factor_slot_map.clear();
    std::size_t slot = 0;
    for (std::size_t c = 0; c < n; ++c) {
        diagonal_slots[c] = slot;
        factor_slot_map.emplace(pair_key(c, c, n), slot++);
        for (std::size_t r : column_rows[c]) {
            factor_slot_map.emplace(pair_key(r, c, n), slot);
            column_slots[c].push_back(slot);
            // Columns come in ascending order, so row_columns[r] is ascending too, with
            // row_slots[r] parallel to it.
            row_columns[r].push_back(c);
            row_slots[r].push_back(slot);
            ++slot;
        }
    }
    // The swap frees storage that clear would keep; order_minimum_degree refills the sets before
    // reading them again.
    for (auto& set : elimination_sets) std::vector<std::size_t>().swap(set);
}

// Callers pass the two DOFs in either order, so this relies on pair_key giving one key for both.
std::size_t SparsePattern::hessian_slot(std::size_t i, std::size_t j) const {
    const std::uint64_t* slot = hessian_slot_map.find(pair_key(i, j, dof_count));
    if (slot == nullptr) vorrik_utils::panic("sparse Hessian entry ({}, {}) is not in the pattern", i, j);
    return *slot;
}

std::size_t SparsePattern::factor_slot(std::size_t p, std::size_t q) const {
    const std::uint64_t* slot = factor_slot_map.find(pair_key(p, q, dof_count));
    if (slot == nullptr) vorrik_utils::panic("sparse factor entry ({}, {}) is not in the pattern", p, q);
    return *slot;
}

// A key already present keeps its first slot. The probe ends because at least half of the places
// stay empty: with 16 places, the ninth key makes 18 > 16 and the table doubles first.
void SlotMap::emplace(std::uint64_t key, std::uint64_t slot) {
    check::that(key != kEmpty, "key != kEmpty");
    // At most half full, so that probe runs stay short.
    if (2 * (count_ + 1) > keys_.size()) grow();
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
        if (keys_[i] == key) return;
        if (keys_[i] == kEmpty) {
            keys_[i] = key;
            slots_[i] = slot;
            ++count_;
            return;
        }
    }
}

void SlotMap::clear() noexcept {
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    count_ = 0;
}

void SlotMap::grow() {
    std::vector<std::uint64_t> keys(std::max<std::size_t>(16, 2 * keys_.size()), kEmpty);
    std::vector<std::uint64_t> slots(keys.size());
    keys.swap(keys_);
    slots.swap(slots_);
    // Doubling from 16 keeps the size a power of two, so size - 1 serves as the wrap mask and
    // countr_zero gives the logarithm: 16 places give mask 15 and shift 60.
    mask_ = keys_.size() - 1;
    shift_ = 64 - unsigned(std::countr_zero(keys_.size()));
    count_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != kEmpty) emplace(keys[i], slots[i]);
    }
}

}  // namespace rararerud_core::solver
