/*
 * Checks how a height field is built and what it answers: refusal of bad input with a kind and a
 * message, the exact triangles and bounds of a single cell, and the results of point queries made
 * through a shape container. The expected coordinates fix the layout that other code can rely on,
 * with samples in row order and the grid centred on the origin in x and z.
 */
#include "phys_collision/height_field/shape.hpp"
#include "phys_collision/shapes/container.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace phys_collision::height_field::shape {
namespace {

using Eigen::Vector3f;

// One refused call: the arguments, the error kind, and the full message text, which is compared
// exactly.
struct BadInput {
    std::size_t nrow, ncol;
    std::vector<float> heights;
    float sx, sz;
    HeightFieldConstructError expected;
    const char* text;
};

TEST(HeightField, RefusesBadInputInCheckOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using enum HeightFieldConstructError;
    // The first case breaks three rules at once (zero cell size, a 1 x 1 grid, three heights for
    // one sample) and must report the cell size. For a non-finite height the message locates the
    // sample: index 4 of a 2 x 3 grid is row 1, column 1.
    const std::vector<BadInput> cases = {
        {1, 1, {1, 2, 3}, 0.0f, 1.0f, InvalidCellSize, "InvalidCellSize"},
        {2, 2, {0, 0, 0, 0}, 1.0f, -1.0f, InvalidCellSize, "InvalidCellSize"},
        {2, 2, {0, 0, 0, 0}, nan, 1.0f, InvalidCellSize, "InvalidCellSize"},
        {1, 5, {0, 0, 0, 0, 0}, 1.0f, 1.0f, InvalidResolution, "InvalidResolution"},
        {3, 3, std::vector<float>(8, 0.0f), 1.0f, 1.0f, InvalidHeightsLength, "InvalidHeightsLength"},
        {2, 2, {0, nan, 0, 0}, 1.0f, 1.0f, NonFiniteHeight, "NonFiniteHeight: the sample at row 0, column 1 is NaN"},
        {2, 3, {0, 0, 0, 0, -inf, 0}, 1.0f, 1.0f, NonFiniteHeight,
         "NonFiniteHeight: the sample at row 1, column 1 is -inf"},
    };
    for (const BadInput& c : cases) {
        try {
            HeightField::new_basic(c.nrow, c.ncol, c.heights, c.sx, c.sz);
            // Reached only if nothing was thrown; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "built " << c.text;
        } catch (const HeightFieldError& error) {
            EXPECT_EQ(error.kind(), c.expected);
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(HeightField, TwoByTwoGridHasOneCellOfTwoUpFacingTriangles) {
    const std::vector<float> heights = {0, 1, 2, 3};
    // One cell of 2 by 4, so the corners lie at x = ±1 and z = ±2. The heights 0, 1, 2, 3 fill row
    // 0 first, then row 1.
    const HeightField field = HeightField::new_basic(2, 2, heights, 2.0f, 4.0f);
    const float hx = 1.0f, hz = 2.0f;
    const auto triangles = field.get_triangles(0, 0);
    ASSERT_TRUE(triangles);
    const Vector3f a(-hx, 0, -hz), b(hx, 1, -hz), c(-hx, 2, hz), d(hx, 3, hz);
    EXPECT_EQ((*triangles)[0], (Triangle{a, b, c}));
    EXPECT_EQ((*triangles)[1], (Triangle{c, b, d}));
    // The upward normal comes from (third - first) x (second - first), so the corners run
    // clockwise seen from above. For the first triangle this is (0, 2, 4) x (2, 1, 0), whose y is
    // 8.
    for (const Triangle& t : *triangles) EXPECT_GT((t[2] - t[0]).cross(t[1] - t[0]).y(), 0.0f);
    ASSERT_EQ(field.cell_height_ranges().size(), 1u);
    EXPECT_EQ(field.cell_height_ranges()[0], std::make_pair(0.0f, 3.0f));
    // With a single cell, index 1 is already out of range on either axis and gives an empty
    // result.
    EXPECT_FALSE(field.get_triangles(1, 0));
    EXPECT_FALSE(field.get_triangles(0, 1));
    const auto box = field.compute_aabb();
    EXPECT_EQ(box.min, Vector3f(-hx, 0, -hz));
    EXPECT_EQ(box.max, Vector3f(hx, 3, hz));
}

TEST(HeightField, PointQueriesFailThroughTheShapeSet) {
    shapes::ShapeContainer container;
    const auto id = container.insert(shapes::HEIGHT_FIELD_KIND,
                                     HeightField::new_basic(2, 2, std::vector<float>{0, 0, 0, 0}, 1.0f, 1.0f));
    const shapes::ShapeSetTrait& set = container.set(shapes::HEIGHT_FIELD_KIND);
    // The point is 1 below the level surface, yet the answer is no value rather than "inside": a
    // height field is a surface, and its volume is 0 as well.
    EXPECT_EQ(set.signed_distance_to_point(id, Vector3f(0, -1, 0)), std::nullopt);
    EXPECT_EQ(set.contains_point_with_threshold(id, Vector3f(0, -1, 0), 0.01f), std::nullopt);
    EXPECT_EQ(set.compute_volume(id), 0.0f);
}

}  // namespace
}  // namespace phys_collision::height_field::shape
