#include "algebra_sparse/ltl.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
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

// Checks every row's parent once, so that the walks of the per-step kernels
// below can follow `parents` directly.
void check_tree(EliminationTreeView parents) {
    for (std::size_t row = 0; row < parents.size(); ++row) parent_of(parents, row);
}

// Elements of a column handled together in the inversion's inner loops.
constexpr Eigen::Index kLanes = 8;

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
    check_tree(tree);
    if (!keep_rest) dst.setZero();
    for (Eigen::Index j = 0; j < n; ++j) {
        dst(j, j) = src(j, j);
        for (std::size_t a = tree[static_cast<std::size_t>(j)]; a != kNoParent; a = tree[a]) {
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
    check_tree(parents);
    for (std::size_t k = rows; k-- > 0;) {
        const auto ki = static_cast<Eigen::Index>(k);
        const float d = h(ki, ki);
        // A NaN or infinite pivot would spread through the whole block.
        if (!(d > 0.0f) || !std::isfinite(d)) return NotPositiveDefinite{k, k};
        const float s = std::sqrt(d);
        h(ki, ki) = s;
        for (std::size_t i = parents[k]; i != kNoParent; i = parents[i]) h(ki, static_cast<Eigen::Index>(i)) /= s;
        for (std::size_t i = parents[k]; i != kNoParent; i = parents[i]) {
            const auto ii = static_cast<Eigen::Index>(i);
            const float x = h(ki, ii);
            for (std::size_t j = i; j != kNoParent; j = parents[j]) {
                const auto ji = static_cast<Eigen::Index>(j);
                h(ii, ji) -= h(ki, ji) * x;
            }
        }
    }
    for (Eigen::Index c = 1; c < h.cols(); ++c) h.col(c).head(c).setZero();
    return LtlFactorization(parents, h);
}

void LtlFactorization::solve_in_place(std::span<float> b) const {
    solve_transposed_in_place(b);
    solve_factor_in_place(b);
}

void LtlFactorization::solve_transposed_in_place(std::span<float> b) const {
    const std::size_t n = dim();
    if (b.size() != n) vorrik_utils::panic("RHS must have {} elements", n);
    check_tree(parents_);
    // A zero entry only passes zeros up its path (the factor is finite), so a
    // sparse right-hand side, such as a Jacobian row, touches few rows here.
    for (std::size_t i = n; i-- > 0;) {
        if (b[i] == 0.0f) continue;
        const auto ii = static_cast<Eigen::Index>(i);
        const float x = b[i] / factor_(ii, ii);
        b[i] = x;
        for (std::size_t j = parents_[i]; j != kNoParent; j = parents_[j]) {
            b[j] -= factor_(ii, static_cast<Eigen::Index>(j)) * x;
        }
    }
}

void LtlFactorization::solve_factor_in_place(std::span<float> b) const {
    const std::size_t n = dim();
    if (b.size() != n) vorrik_utils::panic("RHS must have {} elements", n);
    check_tree(parents_);
    for (std::size_t i = 0; i < n; ++i) {
        const auto ii = static_cast<Eigen::Index>(i);
        float x = b[i];
        for (std::size_t j = parents_[i]; j != kNoParent; j = parents_[j]) {
            x -= factor_(ii, static_cast<Eigen::Index>(j)) * b[j];
        }
        b[i] = x / factor_(ii, ii);
    }
}

void LtlFactorization::solve_transposed_rows_in_place(DenseMatrixMut rows) const {
    const std::size_t n = dim();
    if (static_cast<std::size_t>(rows.cols()) != n) vorrik_utils::panic("RHS must have {} columns", n);
    check_tree(parents_);
    const Eigen::Index count = rows.rows();
    for (std::size_t i = n; i-- > 0;) {
        const auto ii = static_cast<Eigen::Index>(i);
        float* x = &rows(0, ii);
        const float d = factor_(ii, ii);
        for (Eigen::Index r = 0; r < count; ++r) x[r] /= d;
        for (std::size_t j = parents_[i]; j != kNoParent; j = parents_[j]) {
            const auto ji = static_cast<Eigen::Index>(j);
            const float l = factor_(ii, ji);
            float* y = &rows(0, ji);
            for (Eigen::Index r = 0; r < count; ++r) y[r] -= l * x[r];
        }
    }
}

void LtlFactorization::inverse_to(Eigen::Ref<Eigen::MatrixXf> target) {
    const auto n = static_cast<Eigen::Index>(dim());
    if (target.rows() != n) vorrik_utils::panic("Target must have {} rows", n);
    if (target.cols() != n) vorrik_utils::panic("Target must have {} columns", n);
    check_tree(parents_);
    // X = L^-1 has L's pattern: X(j, i) is non-zero only where i is j or one
    // of its ancestors g, and row j of X is -(sum of L(j, g) · row g of X) /
    // L(j, j). The rows are built top-down as columns of target (X^T), each
    // element summing over g downwards, eight elements at a time in registers.
    for (Eigen::Index j = 0; j < n; ++j) {
        float* row = &target(0, j);
        const float d = factor_(j, j);
        for (Eigen::Index i0 = 0; i0 < j; i0 += kLanes) {
            const auto sum = [&]<bool Full>(Eigen::Index width) {
                std::array<float, kLanes> acc{};
                for (std::size_t g = parents_[static_cast<std::size_t>(j)]; g != kNoParent; g = parents_[g]) {
                    const auto gi = static_cast<Eigen::Index>(g);
                    if (gi < i0) break;
                    const float l = factor_(j, gi);
                    const float* upper = &target(i0, gi);
                    for (Eigen::Index i = 0; i < (Full ? kLanes : width); ++i) acc[i] += l * upper[i];
                }
                for (Eigen::Index i = 0; i < width; ++i) row[i0 + i] = -acc[i] / d;
            };
            const Eigen::Index width = std::min(kLanes, j - i0);
            if (width == kLanes) {
                sum.template operator()<true>(width);
            } else {
                sum.template operator()<false>(width);
            }
        }
        row[j] = 1.0f / d;
        for (Eigen::Index i = j + 1; i < n; ++i) row[i] = 0.0f;
    }
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i <= j; ++i) factor_(j, i) = target(i, j);
        factor_.col(j).head(j).setZero();
    }
    // H^-1 = X X^T: element (r, c) sums X(r, k) X(c, k) over k upwards, eight
    // rows at a time in registers. Rows from c's block of eight down are
    // computed; the part above the diagonal is then mirrored from below.
    for (Eigen::Index c = 0; c < n; ++c) {
        for (Eigen::Index r0 = c - c % kLanes; r0 < n; r0 += kLanes) {
            const auto sum = [&]<bool Full>(Eigen::Index width) {
                std::array<float, kLanes> acc{};
                for (Eigen::Index k = 0; k <= c; ++k) {
                    const float x = factor_(c, k);
                    const float* xk = &factor_(r0, k);
                    for (Eigen::Index i = 0; i < (Full ? kLanes : width); ++i) acc[i] += xk[i] * x;
                }
                for (Eigen::Index i = 0; i < width; ++i) target(r0 + i, c) = acc[i];
            };
            const Eigen::Index width = std::min(kLanes, n - r0);
            if (width == kLanes) {
                sum.template operator()<true>(width);
            } else {
                sum.template operator()<false>(width);
            }
        }
    }
    for (Eigen::Index c = 0; c < n; ++c) {
        for (Eigen::Index r = c + 1; r < n; ++r) target(c, r) = target(r, c);
    }
}

}  // namespace algebra_sparse
