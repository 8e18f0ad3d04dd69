#pragma once

// L^T L factorisation of a symmetric positive-definite block whose fill
// follows an elimination tree: L is non-zero only on the diagonal and at
// (row, ancestor) positions, so work follows the tree, not the block size.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace algebra_sparse {

/// "No parent" in an elimination tree.
inline constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

/// Parent index of every row, local to the block; parents precede children.
using EliminationTreeView = std::span<const std::size_t>;

/// An elimination tree with every row's ancestors listed once, nearest
/// first: the walks up the tree then read a list instead of chasing one
/// parent after another. Its storage is kept from one rebuild to the next,
/// and a rebuild with the same parents does nothing.
class TreePaths {
public:
    /// Lists the ancestors of every row of `parents`; a parent that is not
    /// below its row stops with a panic.
    void rebuild(EliminationTreeView parents);

    std::size_t dim() const { return parents_.size(); }
    std::span<const std::uint32_t> ancestors(std::size_t row) const {
        return std::span<const std::uint32_t>(ancestors_).subspan(offsets_[row], offsets_[row + 1] - offsets_[row]);
    }

private:
    std::vector<std::size_t> parents_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> ancestors_;
};

using DenseMatrixMut = Eigen::Map<Eigen::MatrixXf, 0, Eigen::OuterStride<>>;

struct NotPositiveDefinite {
    std::size_t row;
    std::size_t col;
};
struct NotSquare {
    std::size_t nrows;
    std::size_t ncols;
};
struct DimensionMismatch {
    std::size_t expected;
    std::size_t found;
};
using FactorizationError = std::variant<NotPositiveDefinite, NotSquare, DimensionMismatch>;

/// "NotPositiveDefinite { row: 2, col: 2 }" and likewise.
std::string debug(const FactorizationError& error);

/// Copies the diagonal and the (row, ancestor) elements of src into dst,
/// zeroing dst first unless `keep_rest`.
void copy_matrix(const TreePaths& tree, const Eigen::Ref<const Eigen::MatrixXf>& src,
                 Eigen::Ref<Eigen::MatrixXf> dst, bool keep_rest);

class LtlFactorization {
public:
    /// Marks a factor whose strict upper triangle holds L^T, zero off the tree.
    static constexpr struct TransposeAbove {
    } kTransposeAbove{};

    LtlFactorization(const TreePaths& tree, DenseMatrixMut factor) : tree_(&tree), factor_(factor) {}
    LtlFactorization(const TreePaths& tree, DenseMatrixMut factor, TransposeAbove)
        : tree_(&tree), factor_(factor), transpose_above_(true) {}

    std::size_t dim() const { return tree_->dim(); }
    const DenseMatrixMut& factor() const { return factor_; }

    /// b <- (L^T L)^-1 b.
    void solve_in_place(std::span<float> b) const;
    /// b <- L^-T b, the first half of a solve: an entry passes only to its
    /// ancestors, so a sparse b (a Jacobian row) stays on its rows' paths.
    void solve_transposed_in_place(std::span<float> b) const;
    /// The same for a b zero from entry `head` on: the rows past it, which
    /// would only be skipped, are not visited.
    void solve_transposed_head_in_place(std::span<float> b, std::size_t head) const;
    /// b <- L^-1 b, the second half of a solve.
    void solve_factor_in_place(std::span<float> b) const;
    /// Every row b of `rows` (as many columns as the factor) <- L^-T b: many
    /// right-hand sides at once, each along its own non-zeros' paths.
    void solve_transposed_rows_in_place(DenseMatrixMut rows) const;
    /// `count` right-hand sides interleaved in b, entry i of side r at
    /// b[count·i + r]: every side <- L^-T side, with the single solve's
    /// operations in its order, so that a row's sides are read and written
    /// together and a row zero in every side is skipped.
    void solve_transposed_interleaved_in_place(std::span<float> b, std::size_t count) const;
    /// target <- (L^T L)^-1; spends the factor (it becomes L^-1).
    void inverse_to(Eigen::Ref<Eigen::MatrixXf> target);

private:
    const TreePaths* tree_;
    DenseMatrixMut factor_;
    // L^T kept above the diagonal: the single first-half solve reads row i of
    // L whole there; the many-row first half and the second half read L entry
    // by entry along the path.
    bool transpose_above_ = false;
};

/// Factorises h in place. A pivot that is not positive or not finite is
/// `NotPositiveDefinite`.
std::variant<LtlFactorization, FactorizationError> ltl(DenseMatrixMut h,
                                                       const TreePaths& tree);

/// As `ltl`, but the strict upper triangle is left holding L^T (zero off the
/// tree) instead of zeros, for the solves to read; `inverse_to` clears it.
std::variant<LtlFactorization, FactorizationError> ltl_keeping_transpose(DenseMatrixMut h, const TreePaths& tree);

}  // namespace algebra_sparse
