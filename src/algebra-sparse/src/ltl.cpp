#include "algebra_sparse/ltl.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <fmt/format.h>

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace algebra_sparse {
namespace {

// Elements of a column handled together in the inversion's inner loops.
constexpr Eigen::Index kLanes = 8;

#ifdef __AVX2__
// Lanes below `count` (1 to 8) set, the rest clear: the mask of a last
// partial group of eight.
inline __m256i tail_mask(std::size_t count) {
    alignas(32) static constexpr std::array<std::int32_t, 16> kMasks = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                        0,  0,  0,  0,  0,  0,  0,  0};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks.data() + 8 - static_cast<std::ptrdiff_t>(count)));
}
#endif

// dst[r] -= src[r] * y for r < n, eight lanes at a time: the stretches are
// short, so a scalar tail would cost more than the rest. Multiply then
// subtract, as the scalar form rounds. A last partial group whose eight
// lanes end by `limit` (the end of the storage the caller owns) is written
// whole, the lanes past n with the values just read: a masked store is
// microcoded on some processors and later loads cannot take their value from
// it, and the factorisation reads each stretch right after it is written.
inline void subtract_scaled(float* dst, const float* src, std::size_t n, float y, const float* limit) {
#ifdef __AVX2__
    const __m256 yy = _mm256_set1_ps(y);
    std::size_t r = 0;
    for (; r + 8 <= n; r += 8) {
        _mm256_storeu_ps(dst + r, _mm256_sub_ps(_mm256_loadu_ps(dst + r), _mm256_mul_ps(_mm256_loadu_ps(src + r), yy)));
    }
    if (r < n) {
        const __m256i mask = tail_mask(n - r);
        const __m256 s = _mm256_maskload_ps(src + r, mask);
        if (limit - (dst + r) >= 8) {
            const __m256 d = _mm256_loadu_ps(dst + r);
            _mm256_storeu_ps(dst + r, _mm256_blendv_ps(d, _mm256_sub_ps(d, _mm256_mul_ps(s, yy)), _mm256_castsi256_ps(mask)));
        } else {
            const __m256 d = _mm256_maskload_ps(dst + r, mask);
            _mm256_maskstore_ps(dst + r, mask, _mm256_sub_ps(d, _mm256_mul_ps(s, yy)));
        }
    }
#else
    (void)limit;
    for (std::size_t r = 0; r < n; ++r) dst[r] -= src[r] * y;
#endif
}

}  // namespace

void TreePaths::rebuild(EliminationTreeView parents) {
    if (parents.size() >= std::numeric_limits<std::uint32_t>::max()) {
        vorrik_utils::panic("elimination tree of {} rows is too large", parents.size());
    }
    // The mass-matrix trees rarely change between steps.
    if (std::ranges::equal(parents, parents_)) return;
    parents_.clear();
    offsets_.resize(parents.size() + 1);
    offsets_[0] = 0;
    ancestors_.clear();
    // Parents precede their children, so a row's list is its parent followed
    // by the parent's own list, already built. Anything else would make the
    // walks leave the tree or never end.
    for (std::size_t row = 0; row < parents.size(); ++row) {
        const std::size_t p = parents[row];
        if (p != kNoParent) {
            if (p >= row) vorrik_utils::panic("elimination tree parent {} of row {} is not below it", p, row);
            const std::size_t first = offsets_[p];
            const std::size_t count = offsets_[p + 1] - first;
            ancestors_.push_back(static_cast<std::uint32_t>(p));
            const std::size_t at = ancestors_.size();
            ancestors_.resize(at + count);
            std::copy_n(ancestors_.begin() + static_cast<std::ptrdiff_t>(first), count,
                        ancestors_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        offsets_[row + 1] = static_cast<std::uint32_t>(ancestors_.size());
    }
    parents_.assign(parents.begin(), parents.end());
}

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

void copy_matrix(const TreePaths& tree, const Eigen::Ref<const Eigen::MatrixXf>& src,
                 Eigen::Ref<Eigen::MatrixXf> dst, bool keep_rest) {
    const auto n = static_cast<Eigen::Index>(tree.dim());
    if (src.rows() != n) vorrik_utils::panic("Source matrix must have {} rows", n);
    if (src.cols() != n) vorrik_utils::panic("Source matrix must have {} columns", n);
    if (dst.rows() != n) vorrik_utils::panic("Destination matrix must have {} rows", n);
    if (dst.cols() != n) vorrik_utils::panic("Destination matrix must have {} columns", n);
    if (!keep_rest) dst.setZero();
    for (Eigen::Index j = 0; j < n; ++j) {
        dst(j, j) = src(j, j);
        for (const std::uint32_t a : tree.ancestors(static_cast<std::size_t>(j))) dst(j, a) = src(j, a);
    }
}

namespace {

// Factorises h in place, leaving L^T in the strict upper triangle: row k of L
// is kept, zero off the tree, in the upper part of column k, where it lies in
// memory in the order of the rows it updates and of the rows a solve reads.
std::optional<FactorizationError> factor_keeping_transpose(DenseMatrixMut h, const TreePaths& tree) {
    const auto rows = static_cast<std::size_t>(h.rows());
    const auto cols = static_cast<std::size_t>(h.cols());
    if (rows != cols) return NotSquare{rows, cols};
    if (tree.dim() != rows) return DimensionMismatch{rows, tree.dim()};
    float* const data = h.data();
    const Eigen::Index stride = h.outerStride();
    const auto at = [&](std::size_t r, std::size_t c) -> float& {
        return data[static_cast<Eigen::Index>(r) + static_cast<Eigen::Index>(c) * stride];
    };
    // Columns with gaps between them may border storage the caller does not own.
    const float* const owned_end = stride == h.rows() ? data + rows * cols : data;
    for (std::size_t k = rows; k-- > 0;) {
        const float d = at(k, k);
        // A NaN or infinite pivot would spread through the whole block.
        if (!(d > 0.0f) || !std::isfinite(d)) return NotPositiveDefinite{k, k};
        const float s = std::sqrt(d);
        at(k, k) = s;
        float* const lk = &at(0, k);
        std::fill(lk, lk + k, 0.0f);
        // One division per row: the row's entries, divided one by one, would
        // wait on each other in the divider.
        const float inverse = 1.0f / s;
        for (const std::uint32_t i : tree.ancestors(k)) {
            at(k, i) *= inverse;
            lk[i] = at(k, i);
        }
        // H(r, c) -= L(k, r) L(k, c) for every pair of ancestors r >= c of
        // k: column c takes rows c .. k - 1 as one stretch; the rows off k's
        // path meet a zero of row k and keep their value.
        for (const std::uint32_t c : tree.ancestors(k)) subtract_scaled(&at(c, c), lk + c, k - c, lk[c], owned_end);
    }
    return std::nullopt;
}

// dst[2r] -= src[r] * y0 and dst[2r + 1] -= src[r] * y1 for r < n: two
// sides interleaved, each entry of src read once for both, four to a
// register. Multiply then subtract, as the scalar form rounds.
inline void subtract_scaled_pair(float* dst, const float* src, std::size_t n, float y0, float y1) {
    std::size_t r = 0;
#ifdef __AVX2__
    const __m256 yy = _mm256_setr_ps(y0, y1, y0, y1, y0, y1, y0, y1);
    const __m256i spread = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    for (; r + 4 <= n; r += 4) {
        const __m256 s = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(src + r)), spread);
        _mm256_storeu_ps(dst + 2 * r, _mm256_sub_ps(_mm256_loadu_ps(dst + 2 * r), _mm256_mul_ps(s, yy)));
    }
#endif
    for (; r < n; ++r) {
        dst[2 * r] -= src[r] * y0;
        dst[2 * r + 1] -= src[r] * y1;
    }
}

}  // namespace

std::variant<LtlFactorization, FactorizationError> ltl(DenseMatrixMut h, const TreePaths& tree) {
    if (auto error = factor_keeping_transpose(h, tree)) return *error;
    for (Eigen::Index c = 1; c < h.cols(); ++c) h.col(c).head(c).setZero();
    return LtlFactorization(tree, h);
}

std::variant<LtlFactorization, FactorizationError> ltl_keeping_transpose(DenseMatrixMut h, const TreePaths& tree) {
    if (auto error = factor_keeping_transpose(h, tree)) return *error;
    return LtlFactorization(tree, h, LtlFactorization::kTransposeAbove);
}

void LtlFactorization::solve_in_place(std::span<float> b) const {
    solve_transposed_in_place(b);
    solve_factor_in_place(b);
}

void LtlFactorization::solve_transposed_in_place(std::span<float> b) const {
    solve_transposed_head_in_place(b, dim());
}

void LtlFactorization::solve_transposed_head_in_place(std::span<float> b, std::size_t head) const {
    const std::size_t n = dim();
    if (b.size() != n) vorrik_utils::panic("RHS must have {} elements", n);
    if (head > n) vorrik_utils::panic("Non-zero head of {} exceeds {} elements", head, n);
    // A zero entry only passes zeros up its path (the factor is finite), so a
    // sparse right-hand side, such as a Jacobian row, touches few rows here.
    for (std::size_t i = head; i-- > 0;) {
        if (b[i] == 0.0f) continue;
        const auto ii = static_cast<Eigen::Index>(i);
        // By the reciprocal: its division does not wait for b, so it runs ahead.
        const float x = b[i] * (1.0f / factor_(ii, ii));
        b[i] = x;
        if (transpose_above_) {
            // Row i of L whole: its zeros off the path leave b unchanged there.
            subtract_scaled(b.data(), &factor_(0, ii), i, x, b.data() + n);
        } else {
            for (const std::uint32_t j : tree_->ancestors(i)) b[j] -= factor_(ii, j) * x;
        }
    }
}

void LtlFactorization::solve_factor_in_place(std::span<float> b) const {
    const std::size_t n = dim();
    if (b.size() != n) vorrik_utils::panic("RHS must have {} elements", n);
    // Along the tree, farthest ancestor first: the parent's entry, the one
    // last written, is waited for last, and rows on other branches need not
    // wait at all. A sum over the whole row would load entries just stored
    // one by one, which a wide load cannot take from the stores.
    for (std::size_t i = 0; i < n; ++i) {
        const auto ii = static_cast<Eigen::Index>(i);
        float x = b[i];
        const std::span<const std::uint32_t> path = tree_->ancestors(i);
        if (transpose_above_) {
            const float* const row = &factor_(0, ii);
            for (auto j = path.rbegin(); j != path.rend(); ++j) x -= row[*j] * b[*j];
        } else {
            for (auto j = path.rbegin(); j != path.rend(); ++j) x -= factor_(ii, Eigen::Index(*j)) * b[*j];
        }
        b[i] = x * (1.0f / factor_(ii, ii));
    }
}

namespace {

using Lanes4 = float __attribute__((vector_size(4 * sizeof(float))));
using Lanes8 = float __attribute__((vector_size(8 * sizeof(float))));

// The first half of a solve for four or eight sides side by side, entry i of
// side r at b[stride·i + r]: a row's sides are one vector register, a row
// zero in every side is skipped, and each side sees the single solve's
// operations in its order.
template <std::size_t Count>
void solve_transposed_lanes(const TreePaths& tree, const DenseMatrixMut& factor, bool transpose_above, float* b,
                            std::size_t stride) {
    static_assert(Count == 4 || Count == 8);
    using Lanes = std::conditional_t<Count == 4, Lanes4, Lanes8>;
    const auto load = [b, stride](std::size_t row) {
        Lanes out;
        std::memcpy(&out, b + stride * row, sizeof out);
        return out;
    };
    const auto store = [b, stride](std::size_t row, const Lanes& value) {
        std::memcpy(b + stride * row, &value, sizeof value);
    };
    for (std::size_t i = tree.dim(); i-- > 0;) {
        Lanes x = load(i);
        bool zero = true;
        for (std::size_t r = 0; r < Count; ++r) zero = zero && x[r] == 0.0f;
        if (zero) continue;
        const auto ii = static_cast<Eigen::Index>(i);
        x = x * (1.0f / factor(ii, ii));
        store(i, x);
        for (const std::uint32_t j : tree.ancestors(i)) {
            const float l = transpose_above ? factor(Eigen::Index(j), ii) : factor(ii, j);
            store(j, load(j) - l * x);
        }
    }
}

// Two sides with L^T above the diagonal: row i of L is read whole, as the
// single solve reads it, and each entry serves both sides.
void solve_transposed_pair_above(const DenseMatrixMut& factor, std::size_t n, float* b) {
    for (std::size_t i = n; i-- > 0;) {
        float* const x = b + 2 * i;
        if (x[0] == 0.0f && x[1] == 0.0f) continue;
        const auto ii = static_cast<Eigen::Index>(i);
        const float inverse = 1.0f / factor(ii, ii);
        x[0] *= inverse;
        x[1] *= inverse;
        subtract_scaled_pair(b, &factor(0, ii), i, x[0], x[1]);
    }
}

// The same for any number of sides, one side's entry after another.
void solve_transposed_sides(const TreePaths& tree, const DenseMatrixMut& factor, bool transpose_above, float* b,
                            std::size_t count, std::size_t stride) {
    for (std::size_t i = tree.dim(); i-- > 0;) {
        float* const x = b + stride * i;
        if (std::all_of(x, x + count, [](float e) { return e == 0.0f; })) continue;
        const auto ii = static_cast<Eigen::Index>(i);
        const float inverse = 1.0f / factor(ii, ii);
        for (std::size_t r = 0; r < count; ++r) x[r] *= inverse;
        for (const std::uint32_t j : tree.ancestors(i)) {
            const float l = transpose_above ? factor(Eigen::Index(j), ii) : factor(ii, j);
            float* const y = b + stride * j;
            for (std::size_t r = 0; r < count; ++r) y[r] -= l * x[r];
        }
    }
}

}  // namespace

void LtlFactorization::solve_transposed_rows_in_place(DenseMatrixMut rows) const {
    const std::size_t n = dim();
    if (static_cast<std::size_t>(rows.cols()) != n) vorrik_utils::panic("RHS must have {} columns", n);
    // Eight rows at a time down their contiguous columns, then four, then one
    // by one: a group's rows pass only along their own DOFs' paths, and a
    // last lone row along its path alone.
    const auto m = static_cast<std::size_t>(rows.rows());
    const auto stride = static_cast<std::size_t>(rows.outerStride());
    std::size_t r = 0;
    for (; r + 8 <= m; r += 8) solve_transposed_lanes<8>(*tree_, factor_, transpose_above_, rows.data() + r, stride);
    if (r + 4 <= m) {
        solve_transposed_lanes<4>(*tree_, factor_, transpose_above_, rows.data() + r, stride);
        r += 4;
    }
    for (; r < m; ++r) solve_transposed_sides(*tree_, factor_, transpose_above_, rows.data() + r, 1, stride);
}

void LtlFactorization::solve_transposed_interleaved_in_place(std::span<float> b, std::size_t count) const {
    const std::size_t n = dim();
    if (b.size() != n * count) vorrik_utils::panic("RHS must have {} elements", n * count);
    // Four and eight sides fill half and all of a vector register: callers
    // pad to them. Two sides on a factor keeping L^T read its rows whole.
    if (count == 4) {
        solve_transposed_lanes<4>(*tree_, factor_, transpose_above_, b.data(), count);
    } else if (count == 8) {
        solve_transposed_lanes<8>(*tree_, factor_, transpose_above_, b.data(), count);
    } else if (count == 2 && transpose_above_) {
        solve_transposed_pair_above(factor_, n, b.data());
    } else {
        solve_transposed_sides(*tree_, factor_, transpose_above_, b.data(), count, count);
    }
}

void LtlFactorization::inverse_to(Eigen::Ref<Eigen::MatrixXf> target) {
    const auto n = static_cast<Eigen::Index>(dim());
    if (target.rows() != n) vorrik_utils::panic("Target must have {} rows", n);
    if (target.cols() != n) vorrik_utils::panic("Target must have {} columns", n);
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
                for (const std::uint32_t g : tree_->ancestors(static_cast<std::size_t>(j))) {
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
