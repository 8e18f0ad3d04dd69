/*
 * Reads compressed sparse rows and collects many such matrices in one set of shared arrays. A
 * matrix builder opens a matrix in its constructor, row builders append their end offsets when
 * destroyed, and the matrix builder's destructor records the ranges that view slices by. Row
 * builders must therefore be gone before their matrix builder is, and matrices in one set are
 * built one after another.
 */
#include "algebra_sparse/csr.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <cmath>

namespace algebra_sparse {
namespace check = vorrik_utils::check;

float CsVecView::dot(std::span<const float> x) const {
    float sum = 0.0f;
    for (std::size_t p = 0; p < indices.size(); ++p) {
        check::matrix_index(indices[p] < x.size());
        sum += values[p] * x[indices[p]];
    }
    return sum;
}

// Row i lies between offsets i and i + 1, so the last offset starts no row. Equal offsets give an
// empty view.
CsVecView CsrMatrixView::row(std::size_t i) const {
    check::matrix_index(i + 1 < row_offsets.size());
    const std::size_t begin = row_offsets[i];
    const std::size_t end = row_offsets[i + 1];
    if (begin > end || end > col_indices.size() || end > values.size()) {
        check::range_end_out_of_range(end, values.size());
    }
    return {col_indices.subspan(begin, end - begin), values.subspan(begin, end - begin)};
}

Eigen::MatrixXf CsrMatrixView::to_dense() const {
    const std::size_t rows = nrows();
    Eigen::MatrixXf dense = Eigen::MatrixXf::Zero(static_cast<Eigen::Index>(rows),
                                                  static_cast<Eigen::Index>(n_cols));
    for (std::size_t i = 0; i < rows; ++i) {
        const CsVecView r = row(i);
        for (std::size_t p = 0; p < r.indices.size(); ++p) {
            // A column past n_cols would write outside the result.
            check::matrix_index(r.indices[p] < n_cols);
            // Assigned, not added: if a column occurs twice in a row, the later value stays.
            dense(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(r.indices[p])) =
                r.values[p];
        }
    }
    return dense;
}

// Row offsets count from the matrix's own first entry, so the three slices fit together without
// shifting any offset.
CsrMatrixView CsrMatrixSet::view(std::size_t k) const {
    if (k >= matrix_ranges.size() || k >= matrix_n_cols.size()) check::index_out_of_bounds(matrix_ranges.size(), k);
    const MatrixRange& r = matrix_ranges[k];
    if (r.first_entry + r.num_entries > col_indices.size() ||
        r.first_entry + r.num_entries > values.size() ||
        r.first_row_offset + r.num_row_offsets > row_offsets.size()) {
        vorrik_utils::panic("matrix range out of bounds of the set");
    }
    return {std::span(col_indices).subspan(r.first_entry, r.num_entries),
            std::span(row_offsets).subspan(r.first_row_offset, r.num_row_offsets),
            std::span(values).subspan(r.first_entry, r.num_entries), matrix_n_cols[k]};
}

void CsrMatrixSet::clear() {
    col_indices.clear();
    values.clear();
    row_offsets.clear();
    matrix_n_cols.clear();
    matrix_ranges.clear();
}

void reject_non_finite_entry(float value) {
    vorrik_utils::panic("Cannot push non-finite value to Sparse Vec: {}", vorrik_utils::format::debug_f32(value));
}

void reject_zero_entry() { vorrik_utils::panic("Cannot push zero value to Sparse Vec"); }

void reject_wide_index(std::size_t value) {
    vorrik_utils::panic("sparse index or entry count {} does not fit in 32 bits", value);
}

void reject_unordered_entry() { vorrik_utils::panic("sparse element indices must be in ascending order"); }

// The end offset is relative to base_: with base_ 10 and 14 values stored it is 4. A row with a
// zero count appends no offset, so it takes up no row in the matrix.
CsVecBuilder::~CsVecBuilder() {
    // `push` checked that the row's end fits.
    if (count_ > 0) row_offsets_.push_back(static_cast<SparseIndex>(values_.size() - base_));
}

// Both start positions are read before the leading zero is pushed, so that zero belongs to this
// matrix's range: rows of 3 and 2 entries give offsets 0, 3, 5.
CsrMatrixBuilder::CsrMatrixBuilder(CsrMatrixSet& set, std::size_t n_cols)
    : set_(set), base_(set.values.size()), row_offset_start_(set.row_offsets.size()), n_cols_(n_cols) {
    set_.row_offsets.push_back(0);
}

// A matrix without rows is recorded as well, with its single zero offset and no entries.
CsrMatrixBuilder::~CsrMatrixBuilder() {
    set_.matrix_n_cols.push_back(n_cols_);
    set_.matrix_ranges.push_back({base_, set_.values.size() - base_, row_offset_start_,
                                  set_.row_offsets.size() - row_offset_start_});
}

}  // namespace algebra_sparse
