#pragma once

// Block-diagonal matrices of small dense square column-major blocks: the
// generalised mass matrix of an island and its inverse, one block per mass
// group.

#include <Eigen/Core>

#include <cstddef>
#include <span>

namespace algebra_sparse {

using BlockMap = Eigen::Map<Eigen::MatrixXf>;
using ConstBlockMap = Eigen::Map<const Eigen::MatrixXf>;

/// Block k covers rows block_row_offsets[k] .. block_row_offsets[k + 1] and
/// values block_element_offsets[k] .. block_element_offsets[k + 1].
struct DiagonalBlockMatrixView {
    std::span<const float> values;
    std::span<const std::size_t> block_row_offsets;
    std::span<const std::size_t> block_element_offsets;
    std::span<const std::size_t> row_to_block;

    /// The matrix dimension (0 for empty offsets).
    std::size_t dim() const { return block_row_offsets.empty() ? 0 : block_row_offsets.back(); }
    std::size_t num_blocks() const {
        return block_row_offsets.empty() ? 0 : block_row_offsets.size() - 1;
    }
    ConstBlockMap view_block(std::size_t k) const;
};

struct DiagonalBlockMatrixViewMut {
    std::span<float> values;
    std::span<const std::size_t> block_row_offsets;
    std::span<const std::size_t> block_element_offsets;
    std::span<const std::size_t> row_to_block;

    std::size_t dim() const { return as_const().dim(); }
    std::size_t num_blocks() const { return as_const().num_blocks(); }
    ConstBlockMap view_block(std::size_t k) const { return as_const().view_block(k); }
    BlockMap view_block_mut(std::size_t k);
    DiagonalBlockMatrixView as_const() const {
        return {values, block_row_offsets, block_element_offsets, row_to_block};
    }
};

/// Writes k into out[block_row_offsets[k] .. block_row_offsets[k + 1]].
void compute_row_to_block(std::span<const std::size_t> block_row_offsets,
                          std::span<std::size_t> out);

/// out = B x block by block; rows covered by blocks are overwritten.
void mul_bd_vec(const DiagonalBlockMatrixView& matrix, std::span<const float> x,
                std::span<float> out);

/// B x as a new vector.
Eigen::VectorXf operator*(const DiagonalBlockMatrixView& matrix, const Eigen::VectorXf& x);

/// B X as a new (n x c) matrix.
Eigen::MatrixXf operator*(const DiagonalBlockMatrixView& matrix, const Eigen::MatrixXf& x);

/// out = B X into caller storage of n x c (no allocation).
void mul_bd_mat(const DiagonalBlockMatrixView& matrix, const Eigen::Ref<const Eigen::MatrixXf>& x,
                Eigen::Ref<Eigen::MatrixXf> out);

}  // namespace algebra_sparse
