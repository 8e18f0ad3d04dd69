/*
 * Checks how a height field becomes a mesh: TrianglesIter yields vertex indices for a grid and
 * HField::vertices the positions, both numbered row by row. OrderedPair, which sorts two indices
 * and refuses equal ones, is tested alongside.
 */
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/utils/ordered_pair.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <vector>

using rararerud_core::model::hfield::HField;
using rararerud_core::model::hfield::TrianglesIter;

TEST(TrianglesIter, TwoTrianglesPerCellInRowOrder) {
    struct Case {
        std::uint64_t nrow, ncol;
        std::vector<std::uint32_t> indices;
    };
    // A cell whose first vertex is i gives (i, i+1, i+ncol) and (i+1, i+ncol+1, i+ncol). In the 2
    // x 3 grid the second cell has i = 1, hence 1, 2, 4 and 2, 5, 4.
    const Case cases[] = {
        {2, 2, {0, 1, 2, 1, 3, 2}},
        {3, 2, {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}},
        {2, 3, {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}},
        {1, 4, {}},
        {0, 0, {}},
        // A single column forms no cell.
        {3, 1, {}},
    };
    for (const Case& c : cases) {
        TrianglesIter iter(c.nrow, c.ncol);
        // Counts indices, not triangles, and must be read before collect_u32 drains the iterator.
        EXPECT_EQ(iter.remaining(), c.indices.size());
        EXPECT_EQ(iter.collect_u32(), c.indices) << c.nrow << " x " << c.ncol;
        EXPECT_FALSE(iter.next());
    }
}

TEST(TrianglesIter, RemainingCountsDown) {
    TrianglesIter iter(3, 3);
    // 3 x 3 points form 4 cells of 6 indices each. Seven steps end inside a triangle, so the count
    // is not rounded to whole ones.
    EXPECT_EQ(iter.remaining(), 24u);
    for (int i = 0; i < 7; ++i) iter.next();
    EXPECT_EQ(iter.remaining(), 17u);
}

TEST(HField, VerticesAreCentredOnTheOrigin) {
    HField field;
    field.nrow = 2;
    field.ncol = 3;
    field.cell_size = {0.5f, 2.0f};
    field.heights = {0, 1, 2, 3, 4, 5};
    // Columns run along x and rows along y: two cells of 0.5 span −0.5 to 0.5, one cell of 2.0
    // spans −1 to 1. The heights become z unchanged.
    const auto v = field.vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0], Eigen::Vector3f(-0.5f, -1.0f, 0.0f));
    EXPECT_EQ(v[2], Eigen::Vector3f(0.5f, -1.0f, 2.0f));
    EXPECT_EQ(v[3], Eigen::Vector3f(-0.5f, 1.0f, 3.0f));
    EXPECT_EQ(v[5], Eigen::Vector3f(0.5f, 1.0f, 5.0f));

    // Five heights cannot cover 2 x 3 = 6 vertices.
    field.heights.pop_back();
    EXPECT_THROW(field.vertices(), rararerud_core::IndexError);
}

TEST(OrderedPair, SmallerFirstAndDistinct) {
    using rararerud_core::utils::OrderedPair;
    EXPECT_EQ(OrderedPair::from({7, 3}), (OrderedPair{3, 7}));
    EXPECT_EQ(OrderedPair::from({3, 7}), (OrderedPair{3, 7}));
    EXPECT_EQ(test_support::panic_message([] { OrderedPair::from({4, 4}); }),
              "OrderedPair cannot have the same indices");
}
