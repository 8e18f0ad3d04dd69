/*
 * Checks how constraint rows become the weights, biases and contact lists that the solver
 * minimises over. Small formulas are tested first: the weight of a row and the clamped term of a
 * box row. The Rows fixture then holds a mass matrix of two blocks, its factors and a few rows,
 * and hands out views on them, so a test can replace rows before it builds the model. The last
 * test covers the step that writes the new velocity and acceleration back.
 */
#include "rararerud_core/solver/constraint_model.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sv = rararerud_core::solver;

TEST(ConstraintModel, RowWeightIsTheInverseOfTheAddedCompliance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, scale, add, expected;
    };
    // The weight is 1 / R with R = (scale - 1) A + add, but R is never less than 1e-6 A, and A
    // itself is taken as at least 1e-20. For A = 2, scale 1.5 and add 0, R = 0.5 * 2 = 1. For A =
    // 0 the two floors give 1e-26, whose inverse still fits a float.
    const Case cases[] = {
        {2.0f, 1.0f, 0.5f, 2.0f},            // R = add
        {2.0f, 1.5f, 0.0f, 1.0f},            // R = (scale - 1) A
        {0.5f, 1.0f, 0.0f, 1.0f / 0.5e-6f},  // hard row: the floor 1e-6 A
        {0.0f, 1.0f, 0.0f, 1.0f / 1e-26f},   // A below 1e-20
        {2.0f, 1.0f, nan, 1.0f / 2e-6f},     // NaN gives the floor
        {2.0f, 1.0f, -3.0f, 1.0f / 2e-6f},   // negative compliance gives the floor
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(sv::row_weight(c.a, c.scale, c.add), c.expected) << c.a << " " << c.scale << " " << c.add;
    }
}

TEST(ConstraintModel, BoxRowClampsTheImpulseLowerBoundFirst) {
    struct Case {
        float s, lo, hi;
        sv::RowTerm expected;
    };
    // D = 2: the free impulse is -2 s.
    const Case cases[] = {
        {-0.5f, 0.0f, 10.0f, {1.0f, 0.25f, 2.0f, sv::ConeZone::quadratic}},
        {0.5f, 0.0f, 10.0f, {0.0f, 0.0f, 0.0f, sv::ConeZone::inactive}},
        // hi: 1 / 4 - (-2 + 0.5) = 1.75
        {-2.0f, 0.0f, 1.0f, {1.0f, 1.75f, 0.0f, sv::ConeZone::inactive}},
        // lo = 1 > f = -1: 1 / 4 - (0.5 + 0.5) = -0.75
        {0.5f, 1.0f, -1.0f, {1.0f, -0.75f, 0.0f, sv::ConeZone::inactive}},
    };
    for (const Case& c : cases) {
        // The weight 2 is fixed, so a free impulse of 1 at s = -0.5 costs 0.5 * 2 * 0.25 = 0.25.
        const sv::RowTerm t = sv::box_row_term(c.s, 2.0f, c.lo, c.hi);
        EXPECT_FLOAT_EQ(t.force, c.expected.force) << c.s;
        EXPECT_FLOAT_EQ(t.cost, c.expected.cost) << c.s;
        EXPECT_EQ(t.curvature, c.expected.curvature) << c.s;
        EXPECT_EQ(t.zone, c.expected.zone) << c.s;
    }
}

namespace {

// Two blocks: [2] and [[2, 1], [1, 2]] (inverse [[2, -1], [-1, 2]] / 3),
// factored along their trees.
struct Rows {
    // The blocks follow each other in one list: the single 2, then the four entries of the second
    // block.
    std::vector<float> mass{2.0f, 2.0f, 1.0f, 1.0f, 2.0f};
    // Offsets carry one more entry than there are blocks. Block 1 covers rows 1 and 2 and elements
    // 1 to 4.
    std::vector<std::size_t> block_rows{0, 1, 3}, block_elements{0, 1, 5}, row_to_block{0, 1, 1};
    // Parents count within a block: the 0 for the third DOF means the first row of its own block,
    // which is DOF 1.
    std::vector<std::size_t> parents{algebra_sparse::kNoParent, algebra_sparse::kNoParent, 0};
    sv::FactoredInertia factored;
    // Columns, row offsets, values, column count. The rows are (1, 1, 1), (1, 1, 0) and (2, 0, 1).
    algebra_sparse::CsrMatrix uni{{0, 1, 2, 0, 1, 0, 2}, {0, 3, 5, 7}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f}, 3};
    algebra_sparse::CsrMatrix eq{{1, 2}, {0, 2}, {1.0f, -1.0f}, 3};
    // The tangent in row 1 belongs to the normal in row 2, so a tangent may come before its
    // normal.
    std::vector<sv::UnilateralRowKind> kinds{sv::UnilateralRowKind::normal(),
                                             sv::UnilateralRowKind::coulomb_tangent(2, 0.5f),
                                             sv::UnilateralRowKind::normal()};
    std::vector<float> bounce{0.5f, 0.0f, 1.0f}, pe{0.1f, 0.2f, 0.3f}, scale{1.0f, 1.0f, 1.0f}, add{1.0f, 1.0f, 1.0f};
    std::vector<float> lo{0, 0, 0}, hi{1, 1, 1};
    std::vector<float> eq_pe{0.0f}, eq_scale{1.0f}, eq_add{0.0f};

    // The members above are initialised before this body runs, so the factors are made from the
    // finished mass blocks.
    Rows() { sv::factorize_diag_inertia_matrix(mass_view(), parents, factored); }
    algebra_sparse::DiagonalBlockMatrixViewMut mass_view() { return {mass, block_rows, block_elements, row_to_block}; }
    void build(sv::ConstraintModel& model, std::span<const float> v) {
        sv::build_constraint_model(model, view(), mass_view(), factored, v);
    }
    // The views are made anew on each call and point into the fixture's vectors. Replace the rows
    // first, then call build; a view taken earlier would refer to the old storage.
    sv::ConstraintsView view() const {
        return {{uni.view(), kinds, bounce, pe, scale, add, lo, hi}, {eq.view(), eq_pe, eq_scale, eq_add}};
    }
};

}  // namespace

TEST(ConstraintModel, EffectiveMassCouplesEntriesOnlyWithinOneBlock) {
    Rows r;
    // Work space that the calls share.
    std::vector<float> half;
    // Row 0 = (1, 1, 1): 0.5 + (2 - 1 - 1 + 2) / 3 = 0.5 + 2/3.
    EXPECT_FLOAT_EQ(sv::effective_mass_diagonal(r.uni.view().row(0), r.mass_view(), r.factored, half), 0.5f + 2.0f / 3);
    // Equality row (0, 1, -1): (2 + 1 + 1 + 2) / 3 = 2.
    EXPECT_FLOAT_EQ(sv::effective_mass_diagonal(r.eq.view().row(0), r.mass_view(), r.factored, half), 2.0f);
    // Row 2 = (2, 0, 1): 4 / 2 + 2 / 3, unequal weights on the two blocks.
    EXPECT_FLOAT_EQ(sv::effective_mass_diagonal(r.uni.view().row(2), r.mass_view(), r.factored, half), 2.0f + 2.0f / 3);
}

TEST(ConstraintModel, BuildGivesWeightsBiasesAndContacts) {
    Rows r;
    sv::ConstraintModel model;
    const std::vector<float> v{1.0f, 2.0f, 3.0f};
    r.build(model, v);
    // Scale 1 and added compliance 1 leave R = 1 whatever the effective mass. The equality row has
    // no added compliance, so its R is the floor 1e-6 * 2.
    EXPECT_FLOAT_EQ(model.unilateral_weights[0], 1.0f);
    EXPECT_FLOAT_EQ(model.equality_weights[0], 1.0f / 2e-6f);
    // b = bounciness (J v) + position error, with the velocity before the step.
    EXPECT_FLOAT_EQ(model.unilateral_bias[0], 0.5f * 6.0f + 0.1f);
    // Row 1 has bounciness 0, so its J v = 3 drops out and only the position error is left.
    EXPECT_FLOAT_EQ(model.unilateral_bias[1], 0.2f);
    EXPECT_FLOAT_EQ(model.unilateral_bias[2], 1.0f * 5.0f + 0.3f);
    // Tangent rows are not primary; they are reached through the contact of their normal. Contacts
    // are indexed by row, so row 2 holds the one that lists row 1.
    EXPECT_EQ(model.primary_rows, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(model.contacts[0].tangent_count, 0);
    ASSERT_EQ(model.contacts[2].tangent_count, 1);
    EXPECT_EQ(model.contacts[2].tangent_rows[0], 1u);
}

TEST(ConstraintModel, EveryRowIsWeighedAsItsOwnSolveWeighsIt) {
    // More rows than go through the half solve at once, on one block, the
    // other or both, with unequal entries and regularisations.
    Rows r;
    constexpr std::size_t kRows = 70;
    std::vector<algebra_sparse::SparseIndex> columns;
    std::vector<algebra_sparse::SparseIndex> offsets{0};
    std::vector<float> values;
    for (std::size_t i = 0; i < kRows; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Each row not divisible by 4 loses exactly one column. Row 1 keeps 0 and 1 and so
            // spans both blocks, row 3 keeps 1 and 2 and lies in the second block alone, and row 4
            // keeps all three.
            if ((i + c) % 3 == 0 && i % 4 != 0) continue;
            columns.push_back(static_cast<algebra_sparse::SparseIndex>(c));
            values.push_back(0.37f * float(i % 7) - 1.1f + 0.29f * float(c));
        }
        offsets.push_back(static_cast<algebra_sparse::SparseIndex>(columns.size()));
    }
    r.uni = {columns, offsets, values, 3};
    r.kinds.assign(kRows, sv::UnilateralRowKind::normal());
    // Every list needs one entry per row, so all are resized along with the matrix.
    for (auto* list : {&r.bounce, &r.pe, &r.lo, &r.hi}) list->assign(kRows, 0.0f);
    r.scale.resize(kRows);
    r.add.resize(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        // Rows divisible by 15 get scale 1 and no added compliance, so the hard-row floor is
        // tested too.
        r.scale[i] = 1.0f + 0.01f * float(i % 5);
        r.add[i] = 0.001f * float(i % 3);
    }
    sv::ConstraintModel model;
    const std::vector<float> v{1.0f, 2.0f, 3.0f};
    r.build(model, v);
    std::vector<float> half;
    ASSERT_EQ(model.unilateral_weights.size(), kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        const float a = sv::effective_mass_diagonal(r.uni.view().row(i), r.mass_view(), r.factored, half);
        // Equality is exact: solving many rows together must round just as solving one alone does.
        EXPECT_EQ(model.unilateral_weights[i], sv::row_weight(a, r.scale[i], r.add[i])) << i;
    }
    const float a = sv::effective_mass_diagonal(r.eq.view().row(0), r.mass_view(), r.factored, half);
    EXPECT_EQ(model.equality_weights[0], sv::row_weight(a, r.eq_scale[0], r.eq_add[0]));
}

TEST(ConstraintModel, SixthTangentRowAndBadColumnsStopTheSolve) {
    Rows r;
    // Seven rows with a single entry each, in column 0. Row 0 is the normal, and the other six
    // name it as theirs, one more than a contact can hold.
    r.uni = {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1}, 3};
    r.kinds.assign(7, sv::UnilateralRowKind::coulomb_tangent(0, 0.5f));
    r.kinds[0] = sv::UnilateralRowKind::normal();
    for (auto* list : {&r.bounce, &r.pe, &r.scale, &r.add, &r.lo, &r.hi}) list->assign(7, 1.0f);
    sv::ConstraintModel model;
    const std::vector<float> v{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(test_support::panic_message([&] { r.build(model, v); }),
              "contact has more than 5 tangent constraints");
    // With the last row turned into a normal of its own, row 0 keeps five tangents and the build
    // succeeds.
    r.kinds[6] = sv::UnilateralRowKind::normal();
    EXPECT_EQ(test_support::panic_message([&] { r.build(model, v); }),
              "<no panic>");
    // The matrix has 3 columns, so 2 is the last valid index.
    r.uni.col_indices[3] = 3;
    EXPECT_EQ(test_support::panic_message([&] { r.build(model, v); }),
              "Matrix index out of bounds.");
}

TEST(ConstraintModel, WriteVelocityStateGivesTheAcceleration) {
    std::vector<float> v{1.0f, -2.0f}, acc(2);
    const std::vector<float> next{2.0f, 0.0f};
    // The acceleration is (next - v) / dt: (2 - 1) / 0.5 = 2 and (0 + 2) / 0.5 = 4. The old
    // velocity has to be read before it is overwritten.
    sv::write_velocity_state(v, acc, next, 0.5f);
    EXPECT_EQ(v, next);
    EXPECT_EQ(acc, (std::vector<float>{2.0f, 4.0f}));
}
