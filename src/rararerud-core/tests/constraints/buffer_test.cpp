/*
 * Tests the buffer that collects constraint rows in compressed form, with parameters and a lambda
 * beside each row. Rows arrive as entry lists, as listed pair DOFs or as dense runs from a base
 * column, and the tests hold all three to the same rules for dropping and refusing entries. Every
 * test needs reset to have set the column count before the first push. After most changes
 * expect_invariants checks that the parallel lists still agree.
 */
#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace rararerud_core::pipeline::constraints::buffer;
using rararerud_core::algorithm::impulse_method::TangentFriction;
using Entries = std::vector<std::pair<std::uint64_t, float>>;

// The bias serves as a tag, so a test can tell which push a stored row's parameters came from.
UnilateralForceParams params_with_bias(float bias) {
    UnilateralForceParams params;
    params.velocity_bias = bias;
    return params;
}

GenericConstraintBuffer<UnilateralForceParams> fresh(std::uint64_t n_cols = 8) {
    GenericConstraintBuffer<UnilateralForceParams> buffer;
    buffer.reset(n_cols);
    return buffer;
}

// Checks that offsets start at 0, end at the number of stored values and rise strictly, because a
// row without kept entries isn't stored. Rows of 2 and 3 entries give offsets {0, 2, 5}. The last
// check also fails on NaN, since a comparison with NaN is false.
void expect_invariants(const GenericConstraintBuffer<UnilateralForceParams>& buffer) {
    const auto offsets = buffer.row_offsets();
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.front(), 0u);
    EXPECT_EQ(offsets.back(), buffer.values().size());
    EXPECT_EQ(buffer.col_indices().size(), buffer.values().size());
    EXPECT_EQ(buffer.param_lists().size(), buffer.num_rows());
    EXPECT_EQ(buffer.lambdas().size(), buffer.num_rows());
    for (std::size_t r = 0; r + 1 < offsets.size(); ++r) EXPECT_LT(offsets[r], offsets[r + 1]) << "row " << r;
    for (float v : buffer.values()) EXPECT_GT(std::fabs(v), kZeroThreshold);
}

TEST(ConstraintBuffer, ResetLeavesOneOffsetAndTheColumnCount) {
    auto buffer = fresh();
    // Gives reset something to clear; on an unused buffer the checks below would prove little.
    buffer.push(Entries{{1, 2.0f}}, {}, 0.5f);
    buffer.reset(13);
    EXPECT_EQ(buffer.num_rows(), 0u);
    EXPECT_EQ(std::vector<std::uint64_t>(buffer.row_offsets().begin(), buffer.row_offsets().end()),
              std::vector<std::uint64_t>{0});
    EXPECT_EQ(buffer.n_cols(), 13u);
    EXPECT_TRUE(buffer.values().empty());
    EXPECT_EQ(buffer.param_lists().size(), 0u);
    EXPECT_TRUE(buffer.lambdas().empty());
}

// One input row and the columns expected to remain. An empty kept_columns means the whole row must
// be rejected.
struct ThresholdCase {
    const char* name;
    Entries entries;
    std::vector<std::uint64_t> kept_columns;
};

/// Rows at the drop threshold, each with the columns it keeps.
std::vector<ThresholdCase> threshold_cases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"exactly 1e-4", {{2, 1e-4f}}, {}},
        {"exactly -1e-4", {{2, -1e-4f}}, {}},
        {"just above", {{2, 1.0001e-4f}}, {2}},
        {"mixed", {{0, 1e-5f}, {1, 1.0f}, {3, -1e-5f}, {5, -1.0f}}, {1, 5}},
        {"NaN dropped", {{0, nan}, {4, 0.5f}}, {4}},
        {"only NaN", {{0, nan}}, {}},
        {"dropped last", {{1, 2.0f}, {4, 0.0f}}, {1}},
        {"infinity kept", {{3, inf}}, {3}},
    };
}

// An entry is kept only if its magnitude is strictly above the threshold, so exactly 1e-4 goes and
// 1.0001e-4 stays. NaN goes because it never compares greater, while infinity stays. The returned
// index is 0 even for a rejected row, as it names the place the row would have taken.
TEST(ConstraintBuffer, EntriesAtOrBelowTheThresholdAreDroppedAndEmptyRowsNotStored) {
    for (const ThresholdCase& c : threshold_cases()) {
        auto buffer = fresh();
        const PushResult result = buffer.push(c.entries, params_with_bias(7.0f), 0.25f);
        EXPECT_EQ(result.pushed, !c.kept_columns.empty()) << c.name;
        EXPECT_EQ(result.constraint_index, 0u) << c.name;
        EXPECT_EQ(buffer.num_rows(), c.kept_columns.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()), c.kept_columns)
            << c.name;
        if (result.pushed) {
            EXPECT_EQ(buffer.param_lists().size(), 1u) << c.name;
            EXPECT_EQ(buffer.params_at(0).velocity_bias, 7.0f) << c.name;
            EXPECT_EQ(buffer.lambda_at(0), 0.25f) << c.name;
        }
        expect_invariants(buffer);
    }
}

/// `entries` as a row of listed pair DOFs, each entry's value the first
/// component of its DOF's axis against a unit first weight of path A.
struct ListedRow {
    // PairDof points into axes, so the reserve is essential: a reallocation while pushing would
    // leave earlier pointers dangling.
    explicit ListedRow(const Entries& entries) {
        axes.reserve(entries.size());
        for (const auto& [column, value] : entries) {
            axes.push_back({value, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
            dofs.push_back({column, axes.back().data(), true, false});
        }
    }
    // The row refers to this object's dofs and axes, so the ListedRow must outlive it.
    PairDofRow row() const { return {dofs, rararerud_core::pipeline::constraints::jacobi::Vector6f::Unit(0), {}}; }

    std::vector<std::array<float, 6>> axes;
    std::vector<rararerud_core::pipeline::constraints::jacobi::PairDof> dofs;
};

// Rows whose length is known beforehand are written in place; they keep and
// drop entries as any row does, and a row after them starts clean.
TEST(ConstraintBuffer, ListedAndDenseRowsKeepTheEntriesAnyRowKeeps) {
    for (const ThresholdCase& c : threshold_cases()) {
        // Sized from the last entry, which works because each case lists its columns in ascending
        // order. Columns that aren't named stay 0 and get dropped.
        std::vector<float> dense(c.entries.back().first + 1, 0.0f);
        for (const auto& [column, value] : c.entries) dense[column] = value;
        const ListedRow listed(c.entries);
        auto buffer = fresh();
        // Only the middle value is kept, at column 5 + 1 = 6. This row comes first so that the
        // rows under test don't start at offset 0.
        ASSERT_TRUE(buffer.push(DenseRow{std::array<float, 3>{0.0f, 9.0f, 0.0f}, 5}, {}, 0.0f).pushed);
        const PushResult from_list = buffer.push(listed.row(), params_with_bias(7.0f), 0.25f);
        const PushResult from_dense = buffer.push(DenseRow{dense, 0}, params_with_bias(8.0f), 0.5f);
        EXPECT_EQ(from_list, (PushResult{!c.kept_columns.empty(), 1})) << c.name;
        EXPECT_EQ(from_dense.pushed, !c.kept_columns.empty()) << c.name;
        // Follows rows that may have dropped entries or been rejected, and would show any
        // leftovers from them.
        ASSERT_TRUE(buffer.push(Entries{{7, 3.0f}}, params_with_bias(9.0f), 0.0f).pushed);
        // For the "mixed" case, which keeps columns 1 and 5, the full list is {6, 1, 5, 1, 5, 7}.
        std::vector<std::uint64_t> expected{6};
        for (int copy = 0; copy < 2; ++copy) expected.insert(expected.end(), c.kept_columns.begin(), c.kept_columns.end());
        expected.push_back(7);
        EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()), expected)
            << c.name;
        EXPECT_EQ(buffer.row(buffer.num_rows() - 1).values[0], 3.0f) << c.name;
        EXPECT_EQ(buffer.params_at(buffer.num_rows() - 1).velocity_bias, 9.0f) << c.name;
        expect_invariants(buffer);
    }
}

// The entry lists are lent with their rows and come back for the next
// step's rows, which read none of the last step's.
TEST(ConstraintBuffer, LentEntriesHoldTheRowsAndTheNextStepStartsEmpty) {
    auto buffer = fresh();
    const ListedRow first(Entries{{0, 1.0f}, {2, 2.0f}, {5, 3.0f}});
    ASSERT_TRUE(buffer.push(first.row(), {}, 0.0f).pushed);
    ASSERT_TRUE(buffer.push(DenseRow{std::array<float, 2>{4.0f, 5.0f}, 6}, {}, 0.0f).pushed);
    std::vector<algebra_sparse::SparseIndex> columns;
    std::vector<float> values;
    // Exchanges the buffer's lists with the empty ones here, so the buffer has no entries until
    // the second swap returns them.
    buffer.swap_entries(columns, values);
    // The lent lists may be longer than the 5 stored entries, so only the first 5 are compared.
    ASSERT_GE(columns.size(), 5u);
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(std::vector<std::uint64_t>(columns.begin(), columns.begin() + 5), (std::vector<std::uint64_t>{0, 2, 5, 6, 7}));
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 5), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(buffer.col_indices().empty());
    EXPECT_TRUE(buffer.values().empty());
    buffer.swap_entries(columns, values);
    EXPECT_EQ(std::vector<float>(buffer.values().begin(), buffer.values().end()), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(buffer.row(1).columns.size(), 2u);
    buffer.reset(8);
    EXPECT_TRUE(buffer.values().empty());
    // After the reset, only position 1 of base 3 is kept, giving column 4. Any entry from before
    // the reset would show up beside it.
    ASSERT_TRUE(buffer.push(DenseRow{std::array<float, 2>{0.0f, -1.0f}, 3}, {}, 0.0f).pushed);
    EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()),
              std::vector<std::uint64_t>{4});
    EXPECT_EQ(std::vector<float>(buffer.values().begin(), buffer.values().end()), std::vector<float>{-1.0f});
    expect_invariants(buffer);
}

TEST(ConstraintBuffer, ARejectedRowLeavesTheBufferAsItWasAndItsIndexToTheNextRow) {
    auto buffer = fresh();
    ASSERT_TRUE(buffer.push(Entries{{0, 1.0f}}, params_with_bias(1.0f), 1.0f).pushed);
    const PushResult rejected = buffer.push(Entries{{1, 1e-6f}}, params_with_bias(2.0f), 2.0f);
    // The rejected row reports index 1, and the next stored row gets that same index, so a caller
    // must check pushed before using it.
    EXPECT_EQ(rejected, (PushResult{false, 1}));
    EXPECT_EQ(buffer.num_rows(), 1u);
    EXPECT_EQ(buffer.values().size(), 1u);
    const PushResult stored = buffer.push(Entries{{2, 3.0f}, {6, -4.0f}}, params_with_bias(3.0f), 3.0f);
    EXPECT_EQ(stored, (PushResult{true, 1}));
    const RowEntries row = buffer.row(1);
    EXPECT_EQ(std::vector<std::uint64_t>(row.columns.begin(), row.columns.end()), (std::vector<std::uint64_t>{2, 6}));
    EXPECT_EQ(std::vector<float>(row.values.begin(), row.values.end()), (std::vector<float>{3.0f, -4.0f}));
    EXPECT_EQ(buffer.params_at(1).velocity_bias, 3.0f);
    EXPECT_EQ(buffer.lambda_at(1), 3.0f);
    expect_invariants(buffer);
}

// A friction row refers to its normal row by index, and that row must already be stored. The
// failed check must leave the buffer with its single row.
TEST(ConstraintBuffer, AFrictionRowMustNameAnEarlierRow) {
    auto buffer = fresh();
    ASSERT_TRUE(buffer.push(Entries{{0, 1.0f}}, {}, 0.0f).pushed);
    UnilateralForceParams friction;
    // This push would become row 1, so the link 1 names the row itself and fails the strict
    // comparison; link 0 below is accepted.
    friction.tangent_friction = TangentFriction{1, 0.8f};
    const std::string message = test_support::panic_message([&] { buffer.push(Entries{{1, 1.0f}}, friction, 0.0f); });
    EXPECT_EQ(message, "assertion failed: friction.normal_jacobi_index < constraint_index");
    EXPECT_EQ(buffer.num_rows(), 1u);
    expect_invariants(buffer);

    friction.tangent_friction = TangentFriction{0, 0.8f};
    EXPECT_EQ(buffer.push(Entries{{1, 1.0f}}, friction, 0.0f), (PushResult{true, 1}));
    // An empty friction row is refused before its link is looked at.
    friction.tangent_friction = TangentFriction{9, 0.8f};
    // Its only entry is 0, so the push returns index 2 without panicking, although link 9 names no
    // stored row.
    EXPECT_EQ(buffer.push(Entries{{1, 0.0f}}, friction, 0.0f), (PushResult{false, 2}));
}

// Columns are stored in four bytes: a wider one is refused, never truncated
// onto another DOF, and a refused row leaves nothing behind.
TEST(ConstraintBuffer, ColumnsWiderThanFourBytesAreRefusedAndLeaveTheBufferAsItWas) {
    // 2^32, the first column number that doesn't fit in four bytes.
    constexpr std::uint64_t kWide = std::uint64_t{1} << 32;
    auto buffer = fresh();
    ASSERT_TRUE(buffer.push(Entries{{0, 1.0f}}, {}, 0.0f).pushed);
    // In the first row a valid entry precedes the wide one, so the refusal has to undo or avoid a
    // partial write. The second would land on column 3 if it were truncated.
    for (const Entries& entries : {Entries{{1, 1.0f}, {kWide, 1.0f}}, Entries{{kWide + 3, 1.0f}}}) {
        try {
            buffer.push(entries, {}, 0.0f);
            ADD_FAILURE() << "a column of " << entries.back().first << " was stored";
        } catch (const vorrik_utils::Error& e) {
            // The message gives the refused column plus one, so column 2^32 reads as 4294967297
            // DOFs.
            EXPECT_EQ(std::string(e.what()), "constraint rows over " + std::to_string(entries.back().first + 1) +
                                                 " DOFs exceed the 4294967295 columns a row can index");
        }
        EXPECT_EQ(buffer.num_rows(), 1u);
        EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()),
                  std::vector<std::uint64_t>{0});
        expect_invariants(buffer);
    }
    // reset refuses 2^32 columns but takes 4294967295, whose last column, 4294967294, can then be
    // stored and read back unchanged.
    EXPECT_THROW(buffer.reset(kWide), vorrik_utils::Error);
    buffer.reset(kWide - 1);
    EXPECT_EQ(buffer.push(Entries{{kWide - 2, 1.0f}}, {}, 0.0f), (PushResult{true, 0}));
    EXPECT_EQ(buffer.row(0).columns[0], kWide - 2);
}

// Rows of known length are refused as any row is when a kept entry's column
// is too wide, however wide their base; a too wide column that is dropped
// refuses nothing.
TEST(ConstraintBuffer, ListedAndDenseRowsWithColumnsWiderThanFourBytesAreRefused) {
    constexpr std::uint64_t kWide = std::uint64_t{1} << 32;
    constexpr std::uint64_t kWidest = std::numeric_limits<std::uint64_t>::max();
    const ListedRow listed(Entries{{1, 1.0f}, {kWide, 1.0f}});
    const std::array<float, 2> both{1.0f, 1.0f};
    struct Case {
        const char* name;
        std::function<PushResult(GenericConstraintBuffer<UnilateralForceParams>&)> push;
    };
    // The dense cases keep both values. From base 2^32 - 1 the second value falls on column 2^32.
    // From base 2^64 - 1 the sum would wrap to column 0, so this case catches a check made only
    // after the addition.
    const std::vector<Case> cases = {
        {"listed", [&](auto& b) { return b.push(listed.row(), {}, 0.0f); }},
        {"dense past the last index", [&](auto& b) { return b.push(DenseRow{both, kWide - 1}, {}, 0.0f); }},
        {"dense base wrapping", [&](auto& b) { return b.push(DenseRow{both, kWidest}, {}, 0.0f); }},
    };
    for (const Case& c : cases) {
        auto buffer = fresh();
        ASSERT_TRUE(buffer.push(Entries{{0, 1.0f}}, {}, 0.0f).pushed);
        EXPECT_THROW(c.push(buffer), vorrik_utils::Error) << c.name;
        EXPECT_EQ(buffer.num_rows(), 1u) << c.name;
        EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()),
                  std::vector<std::uint64_t>{0})
            << c.name;
        expect_invariants(buffer);
    }
    try {
        auto buffer = fresh();
        buffer.push(listed.row(), {}, 0.0f);
        ADD_FAILURE() << "a column of " << kWide << " was stored";
    } catch (const vorrik_utils::Error& e) {
        EXPECT_EQ(std::string(e.what()), "constraint rows over " + std::to_string(kWide + 1) +
                                             " DOFs exceed the 4294967295 columns a row can index");
    }
    // The kept value sits at 2^32 - 1, which still fits; the one at 2^32 is zero and is dropped
    // before its width matters. The buffer was reset to 8 columns, so push doesn't hold columns to
    // that count.
    auto buffer = fresh();
    EXPECT_EQ(buffer.push(DenseRow{std::array<float, 2>{1.0f, 0.0f}, kWide - 1}, {}, 0.0f), (PushResult{true, 0}));
    EXPECT_EQ(std::vector<std::uint64_t>(buffer.col_indices().begin(), buffer.col_indices().end()),
              std::vector<std::uint64_t>{kWide - 1});
}

// With base 5, positions 1 and 3 become columns 6 and 8; 0 and 1e-5 are dropped. push2 returns
// just whether the row was stored, and the all-zero row must not add one.
TEST(ConstraintBuffer, DenseRowsMapPositionsToColumnsFromTheirBase) {
    GenericConstraintBuffer<ForceParams> equality;
    equality.reset(10);
    const std::array<float, 4> dense{0.0f, 2.0f, 1e-5f, -3.0f};
    EXPECT_TRUE(equality.push2(DenseRow{dense, 5}, ForceParams{2.0f, 0.5f, -0.1f}, 0.75f));
    EXPECT_FALSE(equality.push2(DenseRow{std::array<float, 2>{0.0f, 0.0f}, 0}, ForceParams{}, 0.0f));
    ASSERT_EQ(equality.num_rows(), 1u);
    const RowEntries row = equality.row(0);
    EXPECT_EQ(std::vector<std::uint64_t>(row.columns.begin(), row.columns.end()), (std::vector<std::uint64_t>{6, 8}));
    EXPECT_EQ(equality.params_at(0).inv_eff_mass_scale, 2.0f);
    EXPECT_EQ(equality.lambda_at(0), 0.75f);
}

// On a buffer with no rows even index 0 is out of range and must throw instead of reading past the
// lists.
TEST(ConstraintBuffer, ReadingAMissingRowIsAnIndexError) {
    auto buffer = fresh();
    EXPECT_THROW(buffer.row(0), rararerud_core::IndexError);
    EXPECT_THROW(buffer.params_at(0), rararerud_core::IndexError);
}

}  // namespace
