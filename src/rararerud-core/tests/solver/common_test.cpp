/*
 * Checks the mass-matrix helpers against small matrices whose answers are known by hand or from
 * Eigen's dense inverse. Two fixtures own the data: one holds a mass matrix of two dense blocks,
 * the other a single damping row, and each lends out a view that the solver functions read or
 * write through. The damping tests compare the stored values and parent links before and after a
 * call, and the factorisation tests rebuild M^-1 from its halves. As several calls overwrite the
 * matrix in place, a dense or plain copy is taken before them.
 */
#include "rararerud_core/solver/common.hpp"

#include "test_support/panic.hpp"

#include <algebra_sparse/ltl.hpp>

#include <Eigen/Dense>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace sv = rararerud_core::solver;
namespace as = algebra_sparse;
// Marks a DOF at the root of its chain. It is a sentinel and must not be used as an index.
constexpr std::size_t kNone = as::kNoParent;

namespace {

// Two mass groups: a 2 x 2 block and a 3 x 3 block.
struct TwoBlocks {
    // The blocks lie back to back, column by column, so the diagonal entries are at 0 and 3, then
    // at 4, 8 and 12.
    std::vector<float> values{4, 1, 1, 3, /* second */ 5, 1, 0, 1, 4, 1, 0, 1, 3};
    // Offsets with a closing end: block b covers rows rows[b] to rows[b + 1] - 1, so block 1 has
    // rows 2 to 4. The line below does the same for values.
    std::vector<std::size_t> rows{0, 2, 5};
    std::vector<std::size_t> elements{0, 4, 13};
    std::vector<std::size_t> row_to_block{0, 0, 1, 1, 1};
    // Parents count from the start of their own block: the last DOF, row 4, has parent 1, which is
    // row 3 of the matrix.
    std::vector<std::size_t> parents{kNone, 0, kNone, 0, 1};

    // Refers to the vectors here, so what a solver function writes through it shows up in
    // `values`.
    as::DiagonalBlockMatrixViewMut view() { return {values, rows, elements, row_to_block}; }
    /// The whole 5 × 5 matrix the two blocks make.
    Eigen::MatrixXf dense() const {
        // Entries outside the two blocks stay zero, as the groups do not couple. The result is a
        // copy, unaffected by later changes to `values`.
        Eigen::MatrixXf out = Eigen::MatrixXf::Zero(5, 5);
        out.block(0, 0, 2, 2) = Eigen::Map<const Eigen::Matrix2f>(values.data());
        out.block(2, 2, 3, 3) = Eigen::Map<const Eigen::Matrix3f>(values.data() + 4);
        return out;
    }
};

// A single damping row on one mass group, with column indices local to that group. The row is 3
// wide, the size of the second block.
struct OneForce {
    std::vector<as::SparseIndex> cols;
    std::vector<float> vals;
    std::vector<std::size_t> dims{3};
    std::vector<as::CsVecRange> ranges;
    std::vector<std::size_t> groups;
    std::vector<float> coefficients;

    // The range takes its length from the member `cols`, since `c` has been moved from by then.
    // This relies on `cols` being declared before `ranges`, because members are initialised in the
    // order of declaration.
    OneForce(std::vector<as::SparseIndex> c, std::vector<float> v, std::size_t group, float coefficient)
        : cols(std::move(c)), vals(std::move(v)), ranges{{0, 0, cols.size()}}, groups{group}, coefficients{coefficient} {}
    sv::DampingView view() const { return {cols, vals, dims, ranges, groups, coefficients}; }
};

}  // namespace

// Joint damping scales a diagonal entry by 1 + dt * damping. With damping = 1 / dt the factor is
// 2, so the leading 4 becomes 8.
TEST(MassMatrixDamping, JointDampingOfOneOverDtDoublesTheDiagonal) {
    TwoBlocks b;
    const std::vector<float> before = b.values;
    const float dt = 0.01f;
    const std::vector<float> damping(5, 1.0f / dt);
    auto view = b.view();
    sv::apply_joint_damping(view, damping, dt);
    for (std::size_t i : {0u, 3u, 4u, 8u, 12u}) EXPECT_FLOAT_EQ(b.values[i], 2.0f * before[i]);
    // Entries off the diagonal must come through bit for bit, hence the exact comparison.
    for (std::size_t i : {1u, 2u, 5u, 7u}) EXPECT_EQ(b.values[i], before[i]);
}

// The update is dt * c * J^T J on the force's own block, with J = (1, 0, -2) here.
TEST(MassMatrixDamping, GeneralizedDampingTouchesOnlyItsGroup) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float coefficient;
        bool changes;
    };
    // A zero coefficient leaves values and parents as they were. A NaN one must not be taken for
    // zero: it has to reach the matrix, where it can be noticed.
    for (const Case c : {Case{0.0f, false}, Case{2.0f, true}, Case{nan, true}}) {
        TwoBlocks b;
        const TwoBlocks before;
        const OneForce force({0, 2}, {1.0f, -2.0f}, 1, c.coefficient);
        auto view = b.view();
        sv::apply_generalized_damping(view, b.parents, force.view(), 0.5f);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b.values[i], before.values[i]);  // first group untouched
        EXPECT_EQ(b.parents[0], kNone);
        EXPECT_EQ(b.parents[1], 0u);
        if (!c.changes) {
            EXPECT_EQ(b.values, before.values);
            EXPECT_EQ(b.parents, before.parents);
            continue;
        }
        // Block 2 local (0,0) += dt c 1, (2,2) += dt c 4, (0,2) and (2,0) += dt c (-2).
        const auto at = [&](std::size_t r, std::size_t col) { return b.values[4 + col * 3 + r]; };
        // Both lambdas skip the 4 values of the first block and read column by column: (0, 2) is
        // at 4 + 2 * 3 + 0 = 10.
        const auto was = [&](std::size_t r, std::size_t col) { return before.values[4 + col * 3 + r]; };
        // NaN equals nothing, itself included, so this case needs its own check.
        if (std::isnan(c.coefficient)) {
            EXPECT_TRUE(std::isnan(at(0, 0)));
        } else {
            // dt * c = 0.5 * 2 = 1, so the corners go from 5 to 6 and from 3 to 7, and the zeros
            // between them to -2.
            EXPECT_FLOAT_EQ(at(0, 0), was(0, 0) + 1.0f);
            EXPECT_FLOAT_EQ(at(2, 2), was(2, 2) + 4.0f);
            EXPECT_FLOAT_EQ(at(0, 2), was(0, 2) - 2.0f);
            EXPECT_FLOAT_EQ(at(2, 0), was(2, 0) - 2.0f);
            // J has no entry in column 1, so the middle of the block keeps its exact value.
            EXPECT_EQ(at(1, 1), was(1, 1));
        }
        // Local DOF 2 of group 2 (parent 1, whose parent is 0) already has 0 as an ancestor.
        EXPECT_EQ(b.parents, before.parents);
    }
}

// After coupling l and m, the chain upwards from the larger one must pass through the smaller, and
// a parent must still have a lower index than its child. Ancestors that were there before stay on
// the chain.
TEST(MassMatrixDamping, CouplingsKeepChainsDecreasing) {
    struct Case {
        std::vector<std::size_t> parents;
        std::size_t l, m;
        std::vector<std::size_t> expected;
    };
    // In the fourth case 2 hangs from 0 and is coupled to 1. Hanging 2 from 1 alone would lose 0,
    // so 1 in turn gets 0 as its parent and the chain reads 2, 1, 0. Coupling a DOF to itself, as
    // in the last case, changes nothing.
    const Case cases[] = {
        {{kNone, kNone, kNone}, 0, 2, {kNone, kNone, 0}},
        {{kNone, 0, 1}, 1, 2, {kNone, 0, 1}},
        {{kNone, kNone, 1}, 0, 2, {kNone, 0, 1}},  // 0 goes above 1
        {{kNone, kNone, 0}, 1, 2, {kNone, 0, 1}},  // 1 is inserted between 2 and 0
        {{kNone, kNone, kNone}, 2, 2, {kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> parents = c.parents;
        sv::record_coupling(parents, c.l, c.m);
        EXPECT_EQ(parents, c.expected);
    }
}

TEST(MassMatrixDamping, ValidateNamesTheBadMassGroup) {
    // Group 2 is the first index out of range when there are two groups, which pins the check to
    // >= and not >.
    const OneForce force({0}, {1.0f}, 2, 1.0f);
    EXPECT_EQ(test_support::panic_message([&] { force.view().validate(2); }),
              "mass group index 2 out of bounds (num_mass_groups = 2)");
    // The force keeps its one coefficient but loses its group, so the lengths are 0 and 1.
    OneForce short_groups({0}, {1.0f}, 0, 1.0f);
    short_groups.groups.clear();
    EXPECT_EQ(test_support::panic_message([&] { short_groups.view().validate(2); }),
              "articulation_indices length must equal num_damping_forces");
    OneForce short_ranges({0}, {1.0f}, 0, 1.0f);
    short_ranges.ranges.clear();
    EXPECT_EQ(test_support::panic_message([&] { short_ranges.view().validate(2); }),
              "jacobian length must equal damping length");
}

TEST(MassMatrix, InvertAndSolveBlockwise) {
    TwoBlocks b;
    // Taken first, because the inversion at the end overwrites the blocks.
    const Eigen::MatrixXf dense = b.dense();
    // Block 2 is a chain with parents (none, 0, 1) local.
    b.parents = {kNone, 0, kNone, 0, 1};
    auto& pool = vorrik_utils::mem::mem_pool();
    std::vector<float> x{1, 2, 3, 4, 5};
    auto view = b.view();
    // `x` is the right-hand side on entry and the solution on return. The matrix has to survive
    // this call, since the inversion below starts from the same view.
    sv::solve_diag_inertia_matrix(view, b.parents, x, pool);
    const Eigen::VectorXf expected = dense.inverse() * Eigen::VectorXf::LinSpaced(5, 1, 5);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(x[i], expected[Eigen::Index(i)], 1e-5f);
    sv::invert_diag_inertia_matrix(view, b.parents, pool);
    // The inverse of a block-diagonal matrix is made of the inverses of its blocks, so this corner
    // of the dense inverse can be compared with the stored block directly.
    EXPECT_LT((Eigen::Map<Eigen::Matrix3f>(b.values.data() + 4) - dense.inverse().block(2, 2, 3, 3)).norm(), 1e-5f);
}

// With M = L^T L, M^-1 is L^-1 L^-T. The test covers the full solve, then each half by itself.
TEST(MassMatrix, FactoredSolveMatchesTheInverseAndKeepsTheMatrix) {
    TwoBlocks b;
    const Eigen::MatrixXf dense = b.dense();
    const Eigen::MatrixXf inverse = dense.inverse();
    const std::vector<float> before = b.values;
    sv::FactoredInertia factored;
    auto view = b.view();
    sv::factorize_diag_inertia_matrix(view, b.parents, factored);
    EXPECT_EQ(b.values, before);
    // Columns of the identity cover right-hand sides that are zero below,
    // above and around their only entry.
    for (Eigen::Index c = 0; c < 5; ++c) {
        std::vector<float> x(5, 0.0f);
        // Solving for unit vector c yields column c of M^-1.
        x[std::size_t(c)] = 1.0f;
        sv::solve_factored_inertia_matrix(view, factored, x);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(x[i], inverse(Eigen::Index(i), c), 1e-6f) << c << " " << i;
    }
    // The halves: rows J through L^-T give J M^-1 J^T as their Gram matrix,
    // and L^-1 finishes each row's solve.
    Eigen::MatrixXf j(3, 5);
    // The first row reaches into both blocks and the last has a single entry at the very end.
    j << 1.0f, 0.0f, 0.0f, 2.0f, 0.0f,  //
        0.0f, -1.0f, 0.5f, 0.0f, 3.0f,  //
        0.0f, 0.0f, 0.0f, 0.0f, 1.0f;
    Eigen::MatrixXf y = j;
    // Each row of `y` is a right-hand side, solved in place. The storage is by columns, so
    // neighbouring columns are 3 floats apart, the number of rows.
    sv::solve_transposed_factored_inertia_matrix(view, factored, as::DenseMatrixMut(y.data(), 3, 5, Eigen::OuterStride<>(3)));
    for (Eigen::Index r = 0; r < 3; ++r) {
        std::vector<float> x(5, 0.0f);
        for (Eigen::Index c = 0; c < 5; ++c) x[std::size_t(c)] = y(r, c);
        sv::solve_factor_factored_inertia_matrix(view, factored, x);
        const Eigen::VectorXf expected = inverse * j.row(r).transpose();
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(x[i], expected[Eigen::Index(i)], 1e-5f) << r << " " << i;
    }
    // The Gram matrix also tests products between different rows, which the row-by-row check above
    // does not.
    EXPECT_LT((y * y.transpose() - j * inverse * j.transpose()).cwiseAbs().maxCoeff(), 1e-5f);
}

TEST(MassMatrix, SparseRowHalfSolvesGoBlockByBlock) {
    TwoBlocks b;
    const Eigen::MatrixXf dense = b.dense();
    const Eigen::MatrixXf inverse = dense.inverse();
    sv::FactoredInertia factored;
    auto view = b.view();
    sv::factorize_diag_inertia_matrix(view, b.parents, factored);
    struct Case {
        std::vector<as::SparseIndex> cols;
        std::vector<float> vals;
        // For each block the row touches, the index one past its last entry. Columns 0, 1, 3, 4
        // split after two entries, giving {2, 4}.
        std::vector<std::size_t> part_ends;
    };
    // One block, both blocks, the second block entered past its first row,
    // and a repeated column, whose entries add up.
    const Case cases[] = {
        {{1}, {2.0f}, {1}},
        {{0, 1, 3, 4}, {1.0f, -1.0f, 0.5f, 3.0f}, {2, 4}},
        {{4}, {-2.0f}, {1}},
        {{2, 2, 4}, {1.0f, 2.0f, 1.0f}, {3}},
    };
    // Scratch shared by the calls below; a part's solve leaves it as long as that part's block.
    std::vector<float> x;
    for (const Case& c : cases) {
        const as::CsVecView row{c.cols, c.vals};
        Eigen::VectorXf j = Eigen::VectorXf::Zero(5);
        // Adding, not assigning, lets a repeated column sum up: {2, 2, 4} with {1, 2, 1} gives j =
        // (0, 0, 3, 0, 1).
        for (std::size_t p = 0; p < c.cols.size(); ++p) j[Eigen::Index(c.cols[p])] += c.vals[p];
        const Eigen::VectorXf expected = inverse * j;
        // This is j^T M^-1 j. For the first case, 2 in column 1, it is 2 * 2 * 4 / 11, about 1.45.
        EXPECT_NEAR(sv::factored_row_quadratic(view, factored, row, x), j.dot(expected), 1e-5f) << c.cols[0];
        // The parts put together are L^-T j, which L^-1 takes to M^-1 j.
        std::vector<std::size_t> ends;
        std::vector<float> half(5, 0.0f);
        // `p` moves on only through `part.end`, so a part has to consume at least one entry.
        for (std::size_t p = 0; p < c.cols.size();) {
            const sv::RowBlockPart part = sv::half_solve_row_part(view, factored, row, p, x);
            EXPECT_EQ(part.first_row, b.rows[part.block]);
            // The loops below index `half` by the size of `x`, so a wrong size must end the test
            // here.
            ASSERT_EQ(x.size(), b.rows[part.block + 1] - part.first_row);
            // The block's rows past the part's head hold nothing.
            ASSERT_LE(part.head, x.size());
            for (std::size_t k = part.head; k < x.size(); ++k) EXPECT_EQ(x[k], 0.0f) << k;
            for (std::size_t k = 0; k < x.size(); ++k) half[part.first_row + k] = x[k];
            ends.push_back(part.end);
            p = part.end;
        }
        EXPECT_EQ(ends, c.part_ends);
        std::vector<float> whole(j.data(), j.data() + 5);
        sv::solve_half_factored_inertia_matrix(view, factored, whole);
        // Exact equality: going part by part must give the same floats as the half solve on the
        // dense vector. Blocks the row does not touch are zero in both.
        EXPECT_EQ(whole, half);
        sv::solve_factor_factored_inertia_matrix(view, factored, half);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(half[i], expected[Eigen::Index(i)], 1e-5f) << c.cols[0];
    }
    // A column that falls back into an earlier block, or one past the
    // matrix, is refused.
    const std::vector<as::SparseIndex> descending{3, 0}, outside{5};
    const std::vector<float> two{1.0f, 1.0f}, one{1.0f};
    for (const as::CsVecView row : {as::CsVecView{descending, two}, as::CsVecView{outside, one}}) {
        EXPECT_EQ(test_support::panic_message([&] { sv::factored_row_quadratic(view, factored, row, x); }),
                  "Matrix index out of bounds.");
    }
}

TEST(MassMatrix, FactorizingASingularBlockFails) {
    TwoBlocks b;
    // Index 8 is the middle diagonal entry of the second block. With 0 there the block's
    // determinant is 5 * (0 - 1) - 1 * 3 = -8, so it cannot be positive definite.
    b.values[8] = 0.0f;
    sv::FactoredInertia factored;
    auto view = b.view();
    EXPECT_THAT(test_support::error_message([&] { sv::factorize_diag_inertia_matrix(view, b.parents, factored); }),
                testing::HasSubstr("constraint factorisation failed: NotPositiveDefinite"));
}

TEST(MassMatrix, ScaleAddDiagonal) {
    Eigen::Matrix2f a;
    a << 1, 2, 3, 4;
    const Eigen::Matrix2f before = a;
    sv::scale_add_diag_elements(a, std::vector<float>{1, 1}, std::vector<float>{0, 0});
    EXPECT_EQ(a, before);
    // A diagonal entry becomes entry * scale + add. Scale 0 drops the old value: 1 * 0 + 7 = 7.
    sv::scale_add_diag_elements(a, std::vector<float>{0, 0}, std::vector<float>{7, 8});
    EXPECT_EQ(a(0, 0), 7.0f);
    EXPECT_EQ(a(1, 1), 8.0f);
    EXPECT_EQ(a(0, 1), 2.0f);
    EXPECT_EQ(test_support::panic_message(
                  [&] { sv::scale_add_diag_elements(a, std::vector<float>{1}, std::vector<float>{0, 0}); }),
              "Matrix index out of bounds.");
}

TEST(SolverType, DebugNames) {
    EXPECT_EQ(sv::debug_name(sv::SolverType::PGS), "PGS");
    EXPECT_EQ(sv::debug_name(sv::SolverType::PVSOR), "PVSOR");
    EXPECT_EQ(sv::debug_name(sv::SolverType::PSOR), "PSOR");
    EXPECT_EQ(sv::debug_name(sv::SolverType::Newton), "Newton");
}
