#pragma once

// Compressed-row matrices with strictly ascending columns per row. Many small
// matrices (one per island) share one set of growable arrays, so building them
// allocates only when those arrays grow.

#include <Eigen/Core>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace algebra_sparse {

/// Column indices and row offsets take four bytes: constraint rows are the
/// largest lists of a crowded step, and their columns and entries stay far
/// below 2^32. Wider values are refused where they are stored.
using SparseIndex = std::uint32_t;
inline constexpr std::size_t kMaxSparseIndex = std::numeric_limits<SparseIndex>::max();

/// Panics: `value` (a column or an entry count) does not fit a `SparseIndex`.
[[noreturn]] void reject_wide_index(std::size_t value);

/// `value` as a `SparseIndex`, refused when it does not fit.
inline SparseIndex narrow_index(std::size_t value) {
    if (value > kMaxSparseIndex) [[unlikely]] reject_wide_index(value);
    return static_cast<SparseIndex>(value);
}

/// One sparse row: column indices (ascending) and their values.
struct CsVecView {
    std::span<const SparseIndex> indices;
    std::span<const float> values;

    /// Sum of values[p] * x[indices[p]] in entry order.
    float dot(std::span<const float> x) const;
};

/// A read-only CSR matrix. Row i owns the entries row_offsets[i] ..
/// row_offsets[i + 1], offsets counted from this matrix's first entry.
struct CsrMatrixView {
    std::span<const SparseIndex> col_indices;
    std::span<const SparseIndex> row_offsets;
    std::span<const float> values;
    std::size_t n_cols = 0;

    std::size_t nrows() const { return row_offsets.empty() ? 0 : row_offsets.size() - 1; }
    CsVecView row(std::size_t i) const;
    /// A new dense (rows x n_cols) matrix holding the stored entries.
    Eigen::MatrixXf to_dense() const;
};

/// The owning form of a CSR matrix.
struct CsrMatrix {
    std::vector<SparseIndex> col_indices;
    std::vector<SparseIndex> row_offsets;
    std::vector<float> values;
    std::size_t n_cols = 0;

    CsrMatrixView view() const { return {col_indices, row_offsets, values, n_cols}; }
};

/// Where one matrix of a set lives in the shared arrays.
struct MatrixRange {
    std::size_t first_entry = 0;
    std::size_t num_entries = 0;
    std::size_t first_row_offset = 0;
    std::size_t num_row_offsets = 0;
};

/// Several CSR matrices packed into shared growable arrays.
struct CsrMatrixSet {
    std::vector<SparseIndex> col_indices;
    std::vector<float> values;
    std::vector<SparseIndex> row_offsets;
    std::vector<std::size_t> matrix_n_cols;
    std::vector<MatrixRange> matrix_ranges;

    std::size_t num_matrices() const { return matrix_ranges.size(); }
    /// Matrix k as a view; k past the record list fails.
    CsrMatrixView view(std::size_t k) const;
    /// Empties every array, keeping capacity.
    void clear();
};

/// Appends one row to shared CSR arrays. The row is closed when the builder
/// is destroyed (also while unwinding) if it received at least one entry.
class CsVecBuilder {
public:
    CsVecBuilder(std::vector<SparseIndex>& col_indices, std::vector<SparseIndex>& row_offsets,
                 std::vector<float>& values, std::size_t base, float zero_threshold)
        : col_indices_(col_indices),
          row_offsets_(row_offsets),
          values_(values),
          base_(base),
          zero_threshold_(zero_threshold) {}
    CsVecBuilder(const CsVecBuilder&) = delete;
    CsVecBuilder& operator=(const CsVecBuilder&) = delete;
    ~CsVecBuilder();

    /// Appends (index, value). A value that is not above the threshold in
    /// magnitude, a non-finite value, a non-ascending index or an index or
    /// entry count wider than a `SparseIndex` fails.
    void push(std::size_t index, float value);
    std::size_t size() const { return count_; }

private:
    std::vector<SparseIndex>& col_indices_;
    std::vector<SparseIndex>& row_offsets_;
    std::vector<float>& values_;
    std::size_t base_;
    std::size_t count_ = 0;
    float zero_threshold_;
};

// The failures of `check_sparse_entry`, kept out of line so that the check,
// which runs once or twice per entry of every constraint row, inlines.
[[noreturn]] void reject_non_finite_entry(float value);
[[noreturn]] void reject_zero_entry();
[[noreturn]] void reject_unordered_entry();

/// Checks one candidate entry the way `CsVecBuilder::push` does, given the
/// previous column of the row (if any). Lets callers validate a whole row
/// before touching shared arrays.
inline void check_sparse_entry(float value, float zero_threshold, const std::size_t* previous_index,
                               std::size_t index) {
    if (!std::isfinite(value)) [[unlikely]] reject_non_finite_entry(value);
    if (!(std::abs(value) > zero_threshold)) [[unlikely]] reject_zero_entry();
    if (previous_index != nullptr && *previous_index >= index) [[unlikely]] reject_unordered_entry();
}

inline void CsVecBuilder::push(std::size_t index, float value) {
    const std::size_t previous = count_ > 0 ? col_indices_.back() : 0;
    check_sparse_entry(value, zero_threshold_, count_ > 0 ? &previous : nullptr, index);
    narrow_index(values_.size() + 1 - base_);
    col_indices_.push_back(narrow_index(index));
    values_.push_back(value);
    ++count_;
}

/// Appends one matrix to a set. The matrix is recorded when the builder is
/// destroyed (also while unwinding), so the set stays consistent.
class CsrMatrixBuilder {
public:
    CsrMatrixBuilder(CsrMatrixSet& set, std::size_t n_cols);
    CsrMatrixBuilder(const CsrMatrixBuilder&) = delete;
    CsrMatrixBuilder& operator=(const CsrMatrixBuilder&) = delete;
    ~CsrMatrixBuilder();

    /// A builder for the next row of this matrix.
    CsVecBuilder row(float zero_threshold) {
        return {set_.col_indices, set_.row_offsets, set_.values, base_, zero_threshold};
    }
    /// Closes a row that holds no entries.
    void push_empty_row() { set_.row_offsets.push_back(narrow_index(set_.values.size() - base_)); }
    std::size_t num_rows() const { return set_.row_offsets.size() - row_offset_start_ - 1; }
    std::size_t num_entries() const { return set_.values.size() - base_; }

private:
    CsrMatrixSet& set_;
    std::size_t base_;
    std::size_t row_offset_start_;
    std::size_t n_cols_;
};

}  // namespace algebra_sparse
