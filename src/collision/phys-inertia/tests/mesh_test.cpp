/*
 * Checks the mesh integral on triangulated boxes, whose moments and centre are known in closed
 * form. box_triangles builds the surface with a chosen size, centre and turn, and box_moments
 * gives the expected values per unit mass. The cases vary offset, winding, orientation and
 * distance from the origin, and include surfaces that enclose nothing.
 */
#include "phys_inertia/mesh.hpp"

#include <gtest/gtest.h>

#include <vector>

using phys_inertia::Inertia;
using phys_inertia::Triangle;
using V = Eigen::Vector3f;

namespace {

// Twelve outward-wound triangles of the box with the given sides and centre.
std::vector<Triangle> box_triangles(const V& sides, const V& center,
                                    const Eigen::Matrix3f& rotation = Eigen::Matrix3f::Identity()) {
    std::vector<V> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index pick the positive side in x, y and z, so corner 5 is (0.5,
        // -0.5, 0.5).
        const V unit(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        // The centre is added after the turn, so it is not rotated itself.
        corners.push_back(rotation * unit.cwiseProduct(sides) + center);
    }
    // Quads counter-clockwise from outside, by corner index.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> triangles;
    for (const auto& q : quads) {
        // Each quad is cut along the diagonal from its first to its third corner, and both halves
        // keep its winding.
        triangles.push_back({corners[q[0]], corners[q[1]], corners[q[2]]});
        triangles.push_back({corners[q[0]], corners[q[2]], corners[q[3]]});
    }
    return triangles;
}

// Box moments per unit mass: (b^2 + c^2) / 12 and so on.
V box_moments(const V& s) {
    return V(s.y() * s.y() + s.z() * s.z(), s.x() * s.x() + s.z() * s.z(), s.x() * s.x() + s.y() * s.y()) / 12.0f;
}

}  // namespace

// Each moment is (1 + 1) / 12 = 1/6. With equal moments even a tiny leftover off-diagonal entry
// could turn the axes far, so the absent rotation also shows that the products cancel.
TEST(MeshInertia, CentredUnitCube) {
    const auto triangles = box_triangles(V::Ones(), V::Zero());
    const Inertia inertia = phys_inertia::mesh(triangles);
    EXPECT_FALSE(inertia.rotation.has_value());
    EXPECT_FALSE(inertia.center_of_mass.has_value());
    EXPECT_TRUE(inertia.principal_moments.isApprox(V::Constant(1.0f / 6.0f), 1e-6f));
}

// Sides (1, 2, 4) give (20, 17, 5) / 12 and sides (2, 1, 4) give (17, 20, 5) / 12, so the moments
// must follow the body axes and not their size.
TEST(MeshInertia, OffsetBoxesKeepTheirMomentsInTheirOrder) {
    struct Case {
        V sides;
        V center;
    };
    const Case cases[] = {{V(1, 2, 4), V(3, 4, 5)}, {V(1, 2, 4), V::Zero()}, {V(2, 1, 4), V::Zero()}};
    for (const Case& c : cases) {
        const Inertia inertia = phys_inertia::mesh(box_triangles(c.sides, c.center));
        EXPECT_FALSE(inertia.rotation.has_value());
        // The tolerance allows for cancellation: at centre (3, 4, 5) the parallel-axis term about
        // x is 41, against a moment of about 1.67 left after subtracting it.
        EXPECT_TRUE(inertia.principal_moments.isApprox(box_moments(c.sides), 1e-4f))
            << inertia.principal_moments.transpose();
        if (c.center == V::Zero()) {
            EXPECT_FALSE(inertia.center_of_mass.has_value());
        } else {
            ASSERT_TRUE(inertia.center_of_mass.has_value());
            EXPECT_TRUE(inertia.center_of_mass->isApprox(c.center, 1e-6f));
        }
    }
}

TEST(MeshInertia, ReversedWindingGivesTheSameResult) {
    auto triangles = box_triangles(V(1, 2, 4), V(0.5f, 0, 0));
    const Inertia forward = phys_inertia::mesh(triangles);
    // Swapping two corners flips a triangle, which makes every signed volume change sign.
    for (Triangle& t : triangles) std::swap(t[1], t[2]);
    const Inertia reversed = phys_inertia::mesh(triangles);
    EXPECT_TRUE(forward.principal_moments.isApprox(reversed.principal_moments, 1e-6f));
    ASSERT_TRUE(reversed.center_of_mass.has_value());
    EXPECT_TRUE(forward.center_of_mass->isApprox(*reversed.center_of_mass, 1e-6f));
}

// The axes may come back in another order or with other signs, so the rebuilt tensor is compared
// and not the rotation.
TEST(MeshInertia, TurnedBoxReportsItsPrincipalAxes) {
    const Eigen::Matrix3f turn = Eigen::AngleAxisf(0.5f, V(1, 2, 3).normalized()).toRotationMatrix();
    const V sides(1, 2, 4);
    const Inertia inertia = phys_inertia::mesh(box_triangles(sides, V::Zero(), turn));
    ASSERT_TRUE(inertia.rotation.has_value());
    const Eigen::Matrix3f r = inertia.rotation->toRotationMatrix();
    const Eigen::Matrix3f tensor = r * inertia.principal_moments.asDiagonal() * r.transpose();
    const Eigen::Matrix3f expected = turn * box_moments(sides).asDiagonal() * turn.transpose();
    EXPECT_LT((tensor - expected).cwiseAbs().maxCoeff(), 1e-5f);
}

// Both triangles touch the origin, so each signed volume is 0, and the empty list leaves the sum
// at its initial 0. Both take the early return, before any division by the volume.
TEST(MeshInertia, ZeroVolumeGivesZeroMoments) {
    const std::vector<Triangle> flat = {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(0, 0, 0), V(0, 1, 0), V(1, 0, 0)}};
    for (const auto& triangles : {flat, std::vector<Triangle>{}}) {
        const Inertia inertia = phys_inertia::mesh(triangles);
        EXPECT_FALSE(inertia.rotation.has_value());
        EXPECT_FALSE(inertia.center_of_mass.has_value());
        EXPECT_EQ(inertia.principal_moments, V::Zero());
    }
}

// The shift adds 25 to the y and z moments about the origin, which must be removed to get back to
// 1/6.
TEST(MeshInertia, ShiftedCubeKeepsCentreAndMoments) {
    const Inertia inertia = phys_inertia::mesh(box_triangles(V::Ones(), V(5, 0, 0)));
    ASSERT_TRUE(inertia.center_of_mass.has_value());
    EXPECT_TRUE(inertia.center_of_mass->isApprox(V(5, 0, 0), 1e-6f));
    EXPECT_TRUE(inertia.principal_moments.isApprox(V::Constant(1.0f / 6.0f), 1e-4f));
}

TEST(MeshInertia, CentreCloserThanOneHundredThousandthToTheOriginIsDropped) {
    // A compound keeps centres down to 1e-6; a mesh drops them below 1e-5.
    struct Case {
        float shift;
        bool kept;
    };
    // 5e-6 lies between the two thresholds, and -8e-6 shows that the magnitude counts, not the
    // signed value.
    for (const Case c : {Case{5e-6f, false}, Case{-8e-6f, false}, Case{2e-5f, true}}) {
        const Inertia inertia = phys_inertia::mesh(box_triangles(V::Ones(), V(0, c.shift, 0)));
        EXPECT_EQ(inertia.center_of_mass.has_value(), c.kept) << c.shift;
    }
}
