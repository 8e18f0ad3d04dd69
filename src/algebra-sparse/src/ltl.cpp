#include "algebra_sparse/ltl.hpp"

#include <vorrik_utils/error.hpp>

#include <cmath>
#include <fmt/format.h>

namespace algebra_sparse {
namespace {

// Next ancestor of `row`, or kNoParent. Parents must precede their children;
// anything else would make the walk leave the tree or never end.
std::size_t parent_of(EliminationTreeView parents, std::size_t row) {
    const std::size_t p = parents[row];
    if (p != kNoParent && p >= row) {
        vorrik_utils::panic("elimination tree parent {} of row {} is not below it", p, row);
    }
    return p;
}

}  // namespace

std::string debug(const FactorizationError& error) {
    struct Visitor {
        std::string operator()(const NotPositiveDefinite& e) const {
            return fmt::format("NotPositiveDefinite {{ row: {}, col: {} }}", e.row, e.col);
        }
        std::string operator()(const NotSquare& e) const {
            return fmt::format("NotSquare {{ nrows: {}, ncols: {} }}", e.nrows, e.ncols);
        }
        std::string operator()(const DimensionMismatch& e) const {
            return fmt::format("DimensionMismatch {{ expected: {}, found: {} }}", e.expected, e.found);
        }
    };
    return std::visit(Visitor{}, error);
}

void copy_matrix(EliminationTreeView tree, const Eigen::Ref<const Eigen::MatrixXf>& src,
                 Eigen::Ref<Eigen::MatrixXf> dst, bool keep_rest) {
    const auto n = static_cast<Eigen::Index>(tree.size());
    if (src.rows() != n) vorrik_utils::panic("Source matrix must have {} rows", n);
    if (src.cols() != n) vorrik_utils::panic("Source matrix must have {} columns", n);
    if (dst.rows() != n) vorrik_utils::panic("Destination matrix must have {} rows", n);
    if (dst.cols() != n) vorrik_utils::panic("Destination matrix must have {} columns", n);
    if (!keep_rest) dst.setZero();
    for (Eigen::Index j = 0; j < n; ++j) {
        dst(j, j) = src(j, j);
        for (std::size_t a = parent_of(tree, static_cast<std::size_t>(j)); a != kNoParent;
             a = parent_of(tree, a)) {
            const auto ai = static_cast<Eigen::Index>(a);
            dst(j, ai) = src(j, ai);
        }
    }
}

std::variant<LtlFactorization, FactorizationError> ltl(DenseMatrixMut h, EliminationTreeView parents) {
    const auto rows = static_cast<std::size_t>(h.rows());
    const auto cols = static_cast<std::size_t>(h.cols());
    if (rows != cols) return NotSquare{rows, cols};
    if (parents.size() != rows) return DimensionMismatch{rows, parents.size()};
    for (std::size_t k = rows; k-- > 0;) {
        const auto ki = static_cast<Eigen::Index>(k);
        const float d = h(ki, ki);
        // A NaN or infinite pivot would spread through the whole block.
        if (!(d > 0.0f) || !std::isfinite(d)) return NotPositiveDefinite{k, k};
        const float s = std::sqrt(d);
        h(ki, ki) = s;
        for (std::size_t i = parent_of(parents, k); i != kNoParent; i = parent_of(parents, i)) {
            h(ki, static_cast<Eigen::Index>(i)) /= s;
        }
        for (std::size_t i = parent_of(parents, k); i != kNoParent; i = parent_of(parents, i)) {
            const auto ii = static_cast<Eigen::Index>(i);
            const float x = h(ki, ii);
            for (std::size_t j = i; j != kNoParent; j = parent_of(parents, j)) {
                const auto ji = static_cast<Eigen::Index>(j);
                h(ii, ji) -= h(ki, ji) * x;
            }
        }
    }
    for (Eigen::Index c = 1; c < h.cols(); ++c) h.col(c).head(c).setZero();
    return LtlFactorization(parents, h);
}

void LtlFactorization::solve_in_place(std::span<float> b) const {
    const std::size_t n = dim();
    if (b.size() != n) vorrik_utils::panic("RHS must have {} elements", n);
    for (std::size_t i = n; i-- > 0;) {
        const auto ii = static_cast<Eigen::Index>(i);
        b[i] /= factor_(ii, ii);
        for (std::size_t j = parent_of(parents_, i); j != kNoParent; j = parent_of(parents_, j)) {
            b[j] -= factor_(ii, static_cast<Eigen::Index>(j)) * b[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto ii = static_cast<Eigen::Index>(i);
        for (std::size_t j = parent_of(parents_, i); j != kNoParent; j = parent_of(parents_, j)) {
            b[i] -= factor_(ii, static_cast<Eigen::Index>(j)) * b[j];
        }
        b[i] /= factor_(ii, ii);
    }
}

void LtlFactorization::inverse_to(Eigen::Ref<Eigen::MatrixXf> target) {
    const auto n = static_cast<Eigen::Index>(dim());
    if (target.rows() != n) vorrik_utils::panic("Target must have {} rows", n);
    if (target.cols() != n) vorrik_utils::panic("Target must have {} columns", n);
    for (Eigen::Index c = 1; c < n; ++c) factor_.col(c).head(c).setZero();
    // L -> X = L^-1, column by column, top-down, so every X(g, i) read is final.
    for (Eigen::Index i = 0; i < n; ++i) {
        factor_(i, i) = 1.0f / factor_(i, i);
        for (Eigen::Index j = i + 1; j < n; ++j) {
            float sum = 0.0f;
            for (std::size_t g = parent_of(parents_, static_cast<std::size_t>(j));
                 g != kNoParent && static_cast<Eigen::Index>(g) >= i; g = parent_of(parents_, g)) {
                const auto gi = static_cast<Eigen::Index>(g);
                sum += factor_(j, gi) * factor_(gi, i);
            }
            factor_(j, i) = -sum / factor_(j, j);
        }
    }
    // H^-1 = X X^T; X is lower triangular.
    for (Eigen::Index r = 0; r < n; ++r) {
        for (Eigen::Index c = 0; c <= r; ++c) {
            float sum = 0.0f;
            for (Eigen::Index k = 0; k <= c; ++k) sum += factor_(r, k) * factor_(c, k);
            target(r, c) = sum;
            target(c, r) = sum;
        }
    }
}

}  // namespace algebra_sparse
