/*
 * Multiplies block-diagonal matrices by vectors and dense matrices, one block at a time, and hands
 * out Eigen maps of single blocks. The vector product runs a hand-vectorised kernel over values it
 * expects packed in block order, while the matrix product goes through view_block, which finds
 * each block by its element offsets. Both write results straight into the output, so input and
 * output storage must not overlap.
 */
#include "algebra_sparse/diagonal_block.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cstring>

namespace algebra_sparse {
namespace check = vorrik_utils::check;
namespace {

using Lanes = float __attribute__((vector_size(8 * sizeof(float))));
constexpr std::size_t kLanes = 8;

// y = B x for the m × m column-major block B: eight rows at a time, their
// sums kept in one register across the columns rather than stored and
// reloaded after each column. Every element still sums its terms in column
// order. A last partial group reads whole lanes only while they end inside
// the block, then only its own rows: past the block may lie another island's
// values, written by another thread, or the end of the allocation.
void multiply_block(const float* block, std::size_t m, const float* x, float* y) {
    const std::size_t end = m * m;
    for (std::size_t i0 = 0; i0 < m; i0 += kLanes) {
        const std::size_t width = std::min(kLanes, m - i0);
        // Counts the leading columns where eight floats from row i0 still end inside the block.
        // For m = 10 and i0 = 8 this is (100 - 8 - 8) / 10 + 1 = 9: column 8 reads values 88 to
        // 95, while column 9 would run to 105. For m = 2 the block has only four values, so the
        // count is 0; testing that first keeps the unsigned subtraction from wrapping.
        const std::size_t whole_columns = i0 + kLanes > end ? 0 : std::min(m, (end - i0 - kLanes) / m + 1);
        Lanes sum{};
        for (std::size_t j = 0; j < whole_columns; ++j) {
            Lanes column;
            // In a partial group the lanes past width pick up values of the next column; they are
            // summed along but never stored.
            std::memcpy(&column, block + j * m + i0, sizeof column);
            sum += column * x[j];
        }
        for (std::size_t j = whole_columns; j < m; ++j) {
            Lanes column{};
            std::memcpy(&column, block + j * m + i0, width * sizeof(float));
            sum += column * x[j];
        }
        // Later groups still read all of x, so writing y over x would corrupt blocks of more than
        // eight rows.
        for (std::size_t i = 0; i < width; ++i) y[i0 + i] = sum[i];
    }
}

struct BlockRange {
    std::size_t first_value;
    std::size_t first_row;
    std::size_t size;
};

// Checks the offsets of block k before a map is built on them, since an Eigen map over a raw
// pointer does not know where the storage ends. An element range longer than m * m is accepted and
// its surplus ignored.
BlockRange block_range(std::span<const float> values, std::span<const std::size_t> row_offsets,
                       std::span<const std::size_t> element_offsets, std::size_t k) {
    if (k + 1 >= row_offsets.size() || k + 1 >= element_offsets.size()) {
        vorrik_utils::panic("block index {} out of bounds", k);
    }
    const std::size_t r0 = row_offsets[k];
    const std::size_t r1 = row_offsets[k + 1];
    const std::size_t e0 = element_offsets[k];
    const std::size_t e1 = element_offsets[k + 1];
    if (r1 < r0 || e1 < e0 || e1 > values.size()) vorrik_utils::panic("block range out of bounds");
    const std::size_t m = r1 - r0;
    if (e1 - e0 < m * m) vorrik_utils::panic("block holds fewer than {} values", m * m);
    return {e0, r0, m};
}

}  // namespace

ConstBlockMap DiagonalBlockMatrixView::view_block(std::size_t k) const {
    const BlockRange r = block_range(values, block_row_offsets, block_element_offsets, k);
    const auto m = static_cast<Eigen::Index>(r.size);
    return ConstBlockMap(values.data() + r.first_value, m, m);
}

// The map writes through to values, so the caller's storage must outlive it.
BlockMap DiagonalBlockMatrixViewMut::view_block_mut(std::size_t k) {
    const BlockRange r = block_range(values, block_row_offsets, block_element_offsets, k);
    const auto m = static_cast<Eigen::Index>(r.size);
    return BlockMap(values.data() + r.first_value, m, m);
}

// Offsets 0, 3, 5 give 0, 0, 0, 1, 1. An empty block writes nothing, and elements of out that no
// block covers keep their old value.
void compute_row_to_block(std::span<const std::size_t> block_row_offsets, std::span<std::size_t> out) {
    if (block_row_offsets.size() < 2) return;
    for (std::size_t k = 0; k + 1 < block_row_offsets.size(); ++k) {
        const std::size_t r0 = block_row_offsets[k];
        const std::size_t r1 = block_row_offsets[k + 1];
        check::slice_index_order(r0, r1);
        check::range_end(r1, out.size());
        for (std::size_t r = r0; r < r1; ++r) out[r] = k;
    }
}

void mul_bd_vec(const DiagonalBlockMatrixView& matrix, std::span<const float> x, std::span<float> out) {
    const std::size_t n = matrix.dim();
    check::eq(x.size(), n);
    check::eq(out.size(), n);
    // The position is a running sum of m * m and does not consult block_element_offsets, so blocks
    // must follow each other from value 0 without gaps. Sizes 3 and 2 start at 0 and 9.
    std::size_t value_offset = 0;
    for (std::size_t k = 0; k < matrix.num_blocks(); ++k) {
        const std::size_t r = matrix.block_row_offsets[k];
        const std::size_t end = matrix.block_row_offsets[k + 1];
        check::slice_index_order(r, end);
        const std::size_t m = end - r;
        if (m == 0) continue;
        check::range(value_offset, m * m, matrix.values.size());
        check::range(r, m, n);
        multiply_block(matrix.values.data() + value_offset, m, x.data() + r, out.data() + r);
        value_offset += m * m;
    }
}

Eigen::VectorXf operator*(const DiagonalBlockMatrixView& matrix, const Eigen::VectorXf& x) {
    // Zeroed first because mul_bd_vec writes only rows that a block covers.
    Eigen::VectorXf out = Eigen::VectorXf::Zero(static_cast<Eigen::Index>(matrix.dim()));
    mul_bd_vec(matrix, std::span(x.data(), static_cast<std::size_t>(x.size())),
               std::span(out.data(), static_cast<std::size_t>(out.size())));
    return out;
}

void mul_bd_mat(const DiagonalBlockMatrixView& matrix, const Eigen::Ref<const Eigen::MatrixXf>& x,
                Eigen::Ref<Eigen::MatrixXf> out) {
    const std::size_t n = matrix.dim();
    check::eq(static_cast<std::size_t>(out.rows()), n);
    check::eq(static_cast<std::size_t>(out.cols()), static_cast<std::size_t>(x.cols()));
    // Rows outside every block end up zero here, unlike in mul_bd_vec, which leaves them as they
    // were.
    out.setZero();
    for (std::size_t k = 0; k < matrix.num_blocks(); ++k) {
        const ConstBlockMap block = matrix.view_block(k);
        const std::size_t r = matrix.block_row_offsets[k];
        const std::size_t m = static_cast<std::size_t>(block.rows());
        if (m == 0) continue;
        check::range(r, m, n);
        check::range(r, m, static_cast<std::size_t>(x.rows()));
        const auto ri = static_cast<Eigen::Index>(r);
        const auto mi = static_cast<Eigen::Index>(m);
        // noalias lets Eigen write the product without a temporary, which holds only while out and
        // x are separate storage.
        out.middleRows(ri, mi).noalias() = block * x.middleRows(ri, mi);
    }
}

Eigen::MatrixXf operator*(const DiagonalBlockMatrixView& matrix, const Eigen::MatrixXf& x) {
    Eigen::MatrixXf out = Eigen::MatrixXf::Zero(static_cast<Eigen::Index>(matrix.dim()), x.cols());
    mul_bd_mat(matrix, x, out);
    return out;
}

}  // namespace algebra_sparse
