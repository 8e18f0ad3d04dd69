#pragma once

// The coupling structure of the sparse Newton Hessian over an island's DOFs,
// its minimum-degree elimination ordering and the symbolic structure of the
// Cholesky factor. Values live in flat arrays addressed through slot maps;
// the ordering and structure are rebuilt only when the couplings change.

#include <algebra_sparse/csr.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// Key of entry (i, j) of a symmetric n x n matrix: max + n min.
inline std::uint64_t pair_key(std::uint64_t i, std::uint64_t j, std::uint64_t n) {
    return i > j ? i + n * j : j + n * i;
}

/// Pair key -> slot, open addressing with linear probing over a power-of-two
/// table and a fixed multiplicative hash (not randomised per process): a
/// lookup is one multiply and, mostly, one probe. Clearing keeps the table.
class SlotMap {
public:
    /// Adds `key` with `slot` unless `key` is present.
    void emplace(std::uint64_t key, std::uint64_t slot);
    /// The slot of `key`, null when absent.
    const std::uint64_t* find(std::uint64_t key) const noexcept {
        if (count_ == 0) return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            if (keys_[i] == key) return &slots_[i];
            if (keys_[i] == kEmpty) return nullptr;
        }
    }
    void clear() noexcept;
    std::size_t size() const noexcept { return count_; }
    /// Entries the table holds room for.
    std::size_t capacity() const noexcept { return keys_.size(); }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t home(std::uint64_t key) const noexcept {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }
    void grow();

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 63;
};

using IndexLists = std::vector<std::vector<std::size_t>>;

struct SparsePattern {
    explicit SparsePattern(std::size_t n = 0);

    IndexLists adjacency;
    IndexLists cached_adjacency;
    /// The elimination graph, sorted lists; empty outside the analysis.
    IndexLists elimination_sets;
    std::vector<bool> alive;
    std::vector<std::size_t> degree;
    std::vector<std::size_t> neighbour_scratch;
    /// Elimination position -> DOF, and DOF -> position.
    std::vector<std::size_t> permutation;
    std::vector<std::size_t> inverse_permutation;
    /// DOF row and column of each Hessian slot (row >= column).
    std::vector<std::size_t> hessian_rows;
    std::vector<std::size_t> hessian_columns;
    /// Factor slot of each column's diagonal.
    std::vector<std::size_t> diagonal_slots;
    IndexLists column_rows;
    IndexLists column_slots;
    IndexLists row_columns;
    IndexLists row_slots;
    /// Factor slot of each row of the column being factored (n entries).
    std::vector<std::size_t> column_scatter;
    SlotMap hessian_slot_map;
    SlotMap factor_slot_map;
    std::size_t dof_count = 0;
    bool ordering_valid = false;

    /// Couples every two distinct DOFs of `dofs` (recorded in `adjacency`).
    void mark_clique(std::span<const std::size_t> dofs);
    /// The same for a sparse row's columns.
    void mark_clique(std::span<const algebra_sparse::SparseIndex> dofs);
    void clear_couplings();
    /// Sorts the couplings and rebuilds ordering and structure when they
    /// changed. Returns whether they changed.
    bool finish_pattern();

    std::size_t hessian_slot(std::size_t i, std::size_t j) const;
    std::size_t factor_slot(std::size_t p, std::size_t q) const;

private:
    void order_minimum_degree();
    void analyse();
};

/// Couples every two distinct DOFs of `dofs` in `adjacency` (n lists).
void mark_clique(IndexLists& adjacency, std::size_t n, std::span<const std::size_t> dofs);
void mark_clique(IndexLists& adjacency, std::size_t n, std::span<const algebra_sparse::SparseIndex> dofs);

}  // namespace rararerud_core::solver
