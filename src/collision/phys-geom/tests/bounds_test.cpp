/*
 * Checks the two ways of getting an axis-aligned bound, from transformed corners and from an
 * oriented box, against boxes worked out by hand. Turned boxes are compared with a tolerance,
 * unturned oriented ones exactly.
 */
#include "phys_geom/aabb3.hpp"
#include "phys_geom/obb3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using phys_geom::aabb3::Aabb3;
using phys_geom::obb3::OrientedBoundingBox3;
using V = Eigen::Vector3f;

namespace {

const float kRoot2 = std::sqrt(2.0f);

// The angle is converted in float, so 90 degrees is only nearly a quarter turn and zero entries
// come out as tiny remainders.
Eigen::Quaternionf about_z(float degrees) {
    return Eigen::Quaternionf(Eigen::AngleAxisf(degrees * static_cast<float>(M_PI) / 180.0f, V::UnitZ()));
}

void expect_box(const Aabb3& box, const V& min, const V& max) {
    // isApprox scales its tolerance by the norms of both vectors, so it is useless against an
    // expected zero vector; the absolute distance covers that case.
    EXPECT_TRUE(box.min.isApprox(min, 1e-6f) || (box.min - min).norm() < 1e-6f) << box.min.transpose();
    EXPECT_TRUE(box.max.isApprox(max, 1e-6f) || (box.max - max).norm() < 1e-6f) << box.max.transpose();
}

}  // namespace

TEST(Aabb3, TransformTrsBoundsTheTransformedCorners) {
    struct Case {
        Aabb3 box;
        std::optional<V> translation;
        std::optional<Eigen::Quaternionf> rotation;
        std::optional<V> scale;
        V min;
        V max;
    };
    // The first turn maps (x, y) to (-y, x), swapping the extents 1 and 2. The negative x scale
    // sends 1..2 to -2..-1, so the ends must be sorted again. In the combined case the scaled box
    // 0..2 turns to x in -2..0 and then moves to 8..10. The box given with min and max exchanged
    // still comes out ordered.
    const Case cases[] = {
        {{V(-1, -2, -3), V(1, 2, 3)}, std::nullopt, about_z(90), std::nullopt, V(-2, -1, -3), V(2, 1, 3)},
        {{V(1, 0, 0), V(2, 1, 1)}, std::nullopt, std::nullopt, V(-1, 1, 1), V(-2, 0, 0), V(-1, 1, 1)},
        {{V(0, 0, 0), V(1, 1, 1)}, V(10, 0, 0), std::nullopt, V(2, 2, 2), V(10, 0, 0), V(12, 2, 2)},
        // Scale, then rotation, then translation.
        {{V(0, 0, 0), V(1, 1, 1)}, V(10, 0, 0), about_z(90), V(2, 2, 2), V(8, 0, 0), V(10, 2, 2)},
        {{V(1, 1, 1), V(0, 0, 0)}, std::nullopt, std::nullopt, std::nullopt, V(0, 0, 0), V(1, 1, 1)},
        {{V(-1, -1, -1), V(1, 1, 1)}, std::nullopt, about_z(45), std::nullopt, V(-kRoot2, -kRoot2, -1),
         V(kRoot2, kRoot2, 1)},
    };
    for (const Case& c : cases) {
        expect_box(c.box.transform_trs(c.translation, c.rotation, c.scale), c.min, c.max);
    }
}

TEST(OrientedBoundingBox3, AxisAlignedBoxOfRotatedBox) {
    const OrientedBoundingBox3 turned{about_z(45), V(1, 2, 3), V(1, 1, 1)};
    const float r = std::sqrt(2.0f);
    // A unit square turned by 45 degrees reaches √2 along x and y, while z keeps its extent of 1.
    expect_box(turned.axis_aligned_bounding_box(), V(1 - r, 2 - r, 2), V(1 + r, 2 + r, 4));

    const OrientedBoundingBox3 straight{Eigen::Quaternionf::Identity(), V(1, 2, 3), V(0.5f, 1, 2)};
    const Aabb3 box = straight.axis_aligned_bounding_box();
    EXPECT_EQ(box.min, V(0.5f, 1, 1));
    EXPECT_EQ(box.max, V(1.5f, 3, 5));

    // A quarter turn about x swaps the y and z extents.
    const OrientedBoundingBox3 quarter{Eigen::Quaternionf(Eigen::AngleAxisf(static_cast<float>(M_PI) / 2, V::UnitX())),
                                       V::Zero(), V(1, 2, 3)};
    expect_box(quarter.axis_aligned_bounding_box(), V(-1, -3, -2), V(1, 3, 2));
}
