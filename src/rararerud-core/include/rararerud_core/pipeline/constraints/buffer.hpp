#pragma once

// The row store that constraint plug-ins append to while a step's constraints
// are built: sparse Jacobian rows over the model's DOFs in compressed-row
// form (four-byte columns and offsets, as the islands' matrices hold them),
// one parameter record and one starting impulse per row. Entries of
// magnitude 1e-4 or less are dropped and a row left without entries is not
// stored, so every stored row has at least one entry.

#include "rararerud_core/algorithm/impulse_method/writers.hpp"
#include "rararerud_core/pipeline/constraints/jacobi.hpp"
#include "rararerud_core/pipeline/constraints/row_params.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <algebra_sparse/csr.hpp>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <ranges>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

namespace rararerud_core::pipeline::constraints::buffer {

using algorithm::impulse_method::ForceParams;
using algorithm::impulse_method::UnilateralForceParams;

/// Entries of magnitude not above this are dropped from a row.
inline constexpr float kZeroThreshold = 1e-4f;

/// A dense row: entry k goes to column `column_base` + k.
struct DenseRow {
    std::span<const float> values;
    std::uint64_t column_base = 0;
};

/// The path-DOF sequences of two links, each DOF's axis dotted with the
/// weights of its path; a DOF on both paths gets the sum of both.
struct LinkPairRow {
    const model::scene::LowPhyScene& scene;
    const model::scene::LinkTraversalPath& path_a;
    const model::scene::LinkTraversalPath& path_b;
    std::span<const float> dof_axes;
    jacobi::Vector6f weights_a;
    jacobi::Vector6f weights_b;
};

/// The path-DOF sequences of two links, each DOF's angular axis dotted with
/// the three weights of its path (relative rotation rates); a DOF on both
/// paths gets the sum of both.
struct LinkPairAngularRow {
    const model::scene::LowPhyScene& scene;
    const model::scene::LinkTraversalPath& path_a;
    const model::scene::LinkTraversalPath& path_b;
    std::span<const float> dof_axes;
    Eigen::Vector3f weights_a;
    Eigen::Vector3f weights_b;
};

/// A link pair's listed DOFs (`jacobi::LinkPairDofs`, ascending) with the
/// weights of each path: the entries of the `LinkPairRow` over the same two
/// paths.
struct PairDofRow {
    std::span<const jacobi::PairDof> dofs;
    jacobi::Vector6f weights_a;
    jacobi::Vector6f weights_b;
};

/// Any sequence of (column, value) pairs.
template <class R>
concept EntryRange = std::ranges::input_range<R> && requires(std::ranges::range_reference_t<R> entry) {
    { std::get<0>(entry) } -> std::convertible_to<std::uint64_t>;
    { std::get<1>(entry) } -> std::convertible_to<float>;
};

/// Calls `add(column, value)` for every entry of a Jacobian source, in order.
template <EntryRange R, class Add>
void for_each_entry(const R& entries, Add&& add) {
    for (auto&& entry : entries) {
        add(static_cast<std::uint64_t>(std::get<0>(entry)), static_cast<float>(std::get<1>(entry)));
    }
}

template <class Add>
void for_each_entry(const DenseRow& row, Add&& add) {
    for (std::size_t k = 0; k < row.values.size(); ++k) add(row.column_base + k, row.values[k]);
}

template <class Add>
void for_each_entry(const LinkPairRow& row, Add&& add) {
    jacobi::for_each_link_pair_entry(jacobi::PathDofSequence(row.scene, row.path_a.links, row.dof_axes),
                                     jacobi::PathDofSequence(row.scene, row.path_b.links, row.dof_axes), row.weights_a,
                                     row.weights_b, add);
}

template <class Add>
void for_each_entry(const LinkPairAngularRow& row, Add&& add) {
    jacobi::Vector6f w_a;
    w_a << row.weights_a, Eigen::Vector3f::Zero();
    jacobi::Vector6f w_b;
    w_b << row.weights_b, Eigen::Vector3f::Zero();
    jacobi::for_each_link_pair_entry(jacobi::PathDofSequence(row.scene, row.path_a.links, row.dof_axes),
                                     jacobi::PathDofSequence(row.scene, row.path_b.links, row.dof_axes), w_a, w_b, add);
}

template <class Add>
void for_each_entry(const PairDofRow& row, Add&& add) {
    for (const jacobi::PairDof& d : row.dofs) add(d.dof, d.coefficient(row.weights_a, row.weights_b));
}

/// The most entries a source gives, where it is known before the walk.
inline std::size_t entry_bound(const PairDofRow& row) { return row.dofs.size(); }
inline std::size_t entry_bound(const DenseRow& row) { return row.values.size(); }

/// The widest column a source gives, where it is known before the walk.
inline std::uint64_t column_bound(const PairDofRow& row) { return row.dofs.empty() ? 0 : row.dofs.back().dof; }
inline std::uint64_t column_bound(const DenseRow& row) {
    if (row.values.empty()) return 0;
    const std::uint64_t last = row.values.size() - 1;
    // A base so wide that its last column wraps is wider than any index.
    constexpr std::uint64_t kWidest = std::numeric_limits<std::uint64_t>::max();
    return row.column_base > kWidest - last ? kWidest : row.column_base + last;
}

template <class S>
concept JacobianSource = requires(const S& source) {
    for_each_entry(source, [](std::uint64_t, float) {});
};

/// Raises `IndexError` for row `r` of a buffer of `num_rows` rows.
[[noreturn]] void row_out_of_range(std::uint64_t r, std::uint64_t num_rows);

/// Panics: row `r`'s entries are lent to the islanded system.
[[noreturn]] void entries_are_lent(std::uint64_t r);

/// What `push` reports: whether a row was stored, and the index the row has
/// (or would have had) in the buffer.
struct PushResult {
    bool pushed = false;
    std::uint64_t constraint_index = 0;

    friend bool operator==(const PushResult&, const PushResult&) = default;
};

/// Throws: a model of `n_cols` DOFs has columns wider than a sparse index.
[[noreturn]] void refuse_wide_columns(std::uint64_t n_cols);

/// Throws: a step's rows hold more entries than a sparse offset counts.
[[noreturn]] void refuse_entry_count(std::uint64_t entries);

/// One row as readers see it.
struct RowEntries {
    std::span<const algebra_sparse::SparseIndex> columns;
    std::span<const float> values;
};

/// Rows with parameter record P: `UnilateralForceParams` (appended with
/// `push`) or `ForceParams` (appended with `push2`). Cleared, not freed, at
/// every reset, so the lists keep their capacity across steps. The entry
/// lists keep their length too, past the stored entries, so that a row is
/// written in place rather than grown one entry at a time.
template <class P>
class GenericConstraintBuffer {
public:
    using ParamLists =
        std::conditional_t<std::same_as<P, UnilateralForceParams>, UnilateralRowLists, EqualityRowLists>;

    GenericConstraintBuffer() = default;

    /// Empties every list, leaves `row_offsets` as [0] and sets the column
    /// count, which must fit a sparse index.
    void reset(std::uint64_t n_cols) {
        if (n_cols > algebra_sparse::kMaxSparseIndex) refuse_wide_columns(n_cols);
        entries_lent_ = false;
        params_lent_ = false;
        entry_count_ = 0;
        row_offsets_.assign(1, 0);
        n_cols_ = n_cols;
        params_.clear();
        lambdas_.clear();
    }

    /// Appends a unilateral row. A friction row (with `tangent_friction`)
    /// must name an earlier row of this buffer as its normal row.
    template <JacobianSource S>
    PushResult push(const S& jacobian, const P& params, float lambda) requires std::same_as<P, UnilateralForceParams> {
        return append(jacobian, params, lambda);
    }

    /// Appends an equality row; returns whether it was stored.
    template <JacobianSource S>
    bool push2(const S& jacobian, const P& params, float lambda) requires std::same_as<P, ForceParams> {
        return append(jacobian, params, lambda).pushed;
    }

    /// Room for `rows` more rows' offsets, parameters and impulses; a list
    /// that must grow takes an eighth more than asked, not twice its size,
    /// so a caller that knows its row count spares the doubling.
    void reserve_rows(std::uint64_t rows) {
        vorrik_utils::mem::make_room(row_offsets_, row_offsets_.size() + rows);
        params_.make_room(rows);
        vorrik_utils::mem::make_room(lambdas_, lambdas_.size() + rows);
    }

    /// Exchanges the entry lists (columns and values) with `columns` and
    /// `values`. The building stage lends a step's entries to the islanded
    /// system when its rows keep build order, so that they are held once, and
    /// exchanges them back before the next step's rows; while they are lent,
    /// `row` refuses and `col_indices` and `values` read what was exchanged in.
    /// Lent lists run on past the stored entries, which the borrower reads
    /// by their rows' ranges.
    void swap_entries(std::vector<algebra_sparse::SparseIndex>& columns, std::vector<float>& values) noexcept {
        col_indices_.swap(columns);
        values_.swap(values);
        entries_lent_ = !entries_lent_;
        const std::size_t length = std::min(col_indices_.size(), values_.size());
        if (entries_lent_) {
            lent_count_ = entry_count_;
            entry_count_ = length;
        } else {
            entry_count_ = std::min(lent_count_, length);
        }
    }
    bool entries_lent() const noexcept { return entries_lent_; }

    /// Exchanges the parameter lists with the islanded system's own, lent as
    /// the entries are; while they are lent, `params_at` refuses. A friction
    /// row's kind names its normal row in build order; the borrower makes it
    /// island-local. The starting impulses stay, as the solve overwrites the
    /// system's.
    void swap_params(algorithm::impulse_method::UnilateralConstraints& system) noexcept
        requires std::same_as<P, UnilateralForceParams> {
        params_.swap(system);
        params_lent_ = !params_lent_;
    }
    void swap_params(algorithm::impulse_method::EqualityConstraints& system) noexcept
        requires std::same_as<P, ForceParams> {
        params_.swap(system);
        params_lent_ = !params_lent_;
    }
    bool params_lent() const noexcept { return params_lent_; }

    std::uint64_t num_rows() const noexcept { return row_offsets_.size() - 1; }
    std::uint64_t n_cols() const noexcept { return n_cols_; }

    /// Row r's entries; `IndexError` for a row that does not exist.
    RowEntries row(std::uint64_t r) const {
        check_row(r);
        if (entries_lent_) entries_are_lent(r);
        const std::uint64_t begin = row_offsets_[r];
        const std::uint64_t count = row_offsets_[r + 1] - begin;
        return {col_indices().subspan(begin, count), values().subspan(begin, count)};
    }
    P params_at(std::uint64_t r) const {
        check_row(r);
        if (params_lent_) entries_are_lent(r);
        return params_.at(r);
    }
    float lambda_at(std::uint64_t r) const {
        check_row(r);
        return lambdas_[r];
    }

    std::span<const algebra_sparse::SparseIndex> col_indices() const noexcept {
        return std::span(col_indices_).first(entry_count_);
    }
    std::span<const algebra_sparse::SparseIndex> row_offsets() const noexcept { return row_offsets_; }
    std::span<const float> values() const noexcept { return std::span(values_).first(entry_count_); }
    const ParamLists& param_lists() const noexcept { return params_; }
    std::span<const float> lambdas() const noexcept { return lambdas_; }

private:
    /// Kept out of its callers so that the entry walk and the parameter
    /// lists' appends are inlined into it, once per kind of source.
    template <class S>
    [[gnu::noinline]] PushResult append(const S& jacobian, const P& params, float lambda) {
        const std::uint64_t constraint_index = num_rows();
        const std::size_t begin = entry_count_;
        std::size_t end = begin;
        // Written so that NaN fails the test.
        const auto kept = [](float value) { return std::fabs(value) > kZeroThreshold; };
        if constexpr (requires { entry_bound(jacobian); column_bound(jacobian); }) {
            make_entry_room(begin, entry_bound(jacobian));
            if (column_bound(jacobian) <= algebra_sparse::kMaxSparseIndex) {
                // Every column fits and the lists reach past the last entry
                // the source can give: each entry is written, and kept by
                // moving past it.
                algebra_sparse::SparseIndex* const columns = col_indices_.data();
                float* const values = values_.data();
                for_each_entry(jacobian, [&](std::uint64_t column, float value) {
                    columns[end] = static_cast<algebra_sparse::SparseIndex>(column);
                    values[end] = value;
                    end += kept(value) ? 1 : 0;
                });
            } else {
                for_each_entry(jacobian, [&](std::uint64_t column, float value) {
                    if (kept(value)) store_entry(end++, column, value);
                });
            }
        } else {
            for_each_entry(jacobian, [&](std::uint64_t column, float value) {
                if (kept(value)) {
                    make_entry_room(end, 1);
                    store_entry(end++, column, value);
                }
            });
        }
        if (end == begin) return {false, constraint_index};
        if constexpr (std::same_as<P, UnilateralForceParams>) {
            if (params.tangent_friction && !(params.tangent_friction->normal_jacobi_index < constraint_index)) {
                vorrik_utils::check::assertion_failed("friction.normal_jacobi_index < constraint_index");
            }
        }
        // `make_entry_room` refused a count past a sparse offset.
        row_offsets_.push_back(static_cast<algebra_sparse::SparseIndex>(end));
        params_.push(params);
        lambdas_.push_back(lambda);
        entry_count_ = end;
        return {true, constraint_index};
    }

    /// Room for `count` entries from entry `at` on, the lists lengthened to
    /// their capacity. The entry lists grow by an eighth, not twice their
    /// size: a pile's entries are the largest lists of its step.
    [[gnu::always_inline]] void make_entry_room(std::size_t at, std::size_t count) {
        const std::size_t n = at + count;
        if (n > algebra_sparse::kMaxSparseIndex) refuse_entry_count(n);
        if (values_.size() < n || col_indices_.size() < n) [[unlikely]] lengthen_entries(n);
    }

    /// Rare after the first steps, so kept out of the append.
    [[gnu::noinline]] void lengthen_entries(std::size_t n) {
        constexpr std::size_t kFirstEntries = 64;
        vorrik_utils::mem::make_room(values_, std::max(n, kFirstEntries));
        values_.resize(values_.capacity());
        vorrik_utils::mem::make_room(col_indices_, std::max(n, kFirstEntries));
        col_indices_.resize(col_indices_.capacity());
    }

    /// Writes entry `at`; a column too wide raises, the row not yet stored,
    /// so that no column is stored truncated.
    void store_entry(std::size_t at, std::uint64_t column, float value) {
        if (column > algebra_sparse::kMaxSparseIndex) [[unlikely]] refuse_wide_columns(column + 1);
        col_indices_[at] = static_cast<algebra_sparse::SparseIndex>(column);
        values_[at] = value;
    }

    void check_row(std::uint64_t r) const {
        if (r >= num_rows()) row_out_of_range(r, num_rows());
    }

    std::vector<algebra_sparse::SparseIndex> col_indices_;
    std::vector<algebra_sparse::SparseIndex> row_offsets_{0};
    std::vector<float> values_;
    /// The stored entries: the first this many of `col_indices_` and `values_`.
    std::size_t entry_count_ = 0;
    /// The stored entries of lists that are lent.
    std::size_t lent_count_ = 0;
    std::uint64_t n_cols_ = 0;
    ParamLists params_;
    std::vector<float> lambdas_;
    bool entries_lent_ = false;
    bool params_lent_ = false;
};

/// The step's two row buffers.
struct SystemConstraintBuffer {
    GenericConstraintBuffer<UnilateralForceParams> unilateral;
    GenericConstraintBuffer<ForceParams> equality;
};

}  // namespace rararerud_core::pipeline::constraints::buffer
