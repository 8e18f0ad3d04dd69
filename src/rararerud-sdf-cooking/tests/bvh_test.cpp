/*
 * Checks mesh distances computed through the triangle hierarchy against closed-form values for a
 * cube and a sphere, then the hierarchy's split and the triangle-box overlap test on their own.
 * The distance tests put triangles into an SdfBuildBvh and query it with random points, and also
 * with points chosen so that the inside-test ray meets shared edges and vertices, where counting a
 * crossing twice would flip the sign.
 */
#include <rararerud_sdf_cooking/bvh.hpp>

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace rararerud_sdf_cooking::bvh {
namespace {

using V = Eigen::Vector3f;

// The cube [-1, 1]^3 as 12 outward triangles; face x = +1 is split along
// the diagonal from (1, 1, -1) to (1, -1, 1).
std::vector<Triangle> cube() {
    std::vector<V> p;
    // Bit 0 of i selects x, bit 1 y and bit 2 z, so vertex 5 is (1, -1, 1). The faces below depend
    // on this numbering.
    for (int i = 0; i < 8; ++i) p.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    std::vector<Triangle> out;
    for (const auto& f : faces) out.push_back(Triangle{{p[f[0]], p[f[1]], p[f[2]]}});
    return out;
}

float box_distance(const V& p) {
    const V q = p.cwiseAbs() - V::Ones();
    return q.cwiseMax(0.0f).norm() + std::min(q.maxCoeff(), 0.0f);
}

// A latitude-longitude sphere of radius 1 with its vertices on the sphere.
std::vector<Triangle> sphere(int slices, int stacks) {
    const auto at = [&](int stack, int slice) {
        const double theta = std::numbers::pi * stack / stacks;
        const double phi = 2.0 * std::numbers::pi * slice / slices;
        return V(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)));
    };
    std::vector<Triangle> out;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const V a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // At the first stack a and d are both the pole, and at the last b and c are, so the
            // triangle holding both would have no area. That leaves 2 * slices * (stacks - 1)
            // triangles, 960 for 32 by 16.
            if (i != 0) out.push_back(Triangle{{a, b, d}});
            if (i != stacks - 1) out.push_back(Triangle{{b, c, d}});
        }
    }
    return out;
}

TEST(SignedDistance, CubeAgreesWithTheAnalyticBoxDistance) {
    const SdfBuildBvh bvh(cube());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    for (int i = 0; i < 2000; ++i) {
        const V p(coordinate(rng), coordinate(rng), coordinate(rng));
        EXPECT_NEAR(signed_distance_to_mesh(p, bvh), box_distance(p), 1e-5f) << p.transpose();
    }
    EXPECT_NEAR(signed_distance_to_mesh(V(0.2f, 0, 0), bvh), -0.8f, 1e-6f);
}

// Inside points whose inside-test ray leaves the cube exactly through a
// vertex, a cube edge or a face diagonal, each shared by several triangles.
TEST(SignedDistance, RaysThroughSharedEdgesAndVerticesKeepTheSign) {
    const SdfBuildBvh bvh(cube());
    const V exits[] = {V(1, 1, 1), V(1, 1, 0), V(1, 0, 0), V(1, -0.5f, 0.5f), V(0.5f, 1, 0.5f)};
    for (const V& exit : exits) {
        for (const float back : {0.3f, 0.5f, 0.9f}) {
            // Stepping back from the exit point along the ray direction makes the ray from p pass
            // through that point.
            const V p = exit - back * kParityRayDirection;
            // Guards the setup: for the exit at (1, 1, 1), p is inside only if every component of
            // the ray direction is positive.
            ASSERT_LT(p.cwiseAbs().maxCoeff(), 1.0f);
            EXPECT_NEAR(signed_distance_to_mesh(p, bvh), box_distance(p), 1e-5f) << p.transpose();
        }
    }
}

TEST(SignedDistance, SphereAgreesWithinItsDiscretisation) {
    const std::vector<Triangle> triangles = sphere(32, 16);
    // The mesh lies between the inscribed radius and the sphere.
    float inscribed = 1.0f;
    for (const Triangle& t : triangles) {
        const V n = (t.vertices[1] - t.vertices[0]).cross(t.vertices[2] - t.vertices[0]).normalized();
        // The dot product is the distance from the origin to the triangle's plane, so the minimum
        // bounds how far the facets dip below the sphere.
        inscribed = std::min(inscribed, std::abs(n.dot(t.vertices[0])));
    }
    const float tolerance = 1.0f - inscribed + 1e-5f;
    const SdfBuildBvh bvh(triangles);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
    for (int i = 0; i < 2000; ++i) {
        const V p(coordinate(rng), coordinate(rng), coordinate(rng));
        const float analytic = p.norm() - 1.0f;
        const float mesh = signed_distance_to_mesh(p, bvh);
        EXPECT_NEAR(mesh, analytic, tolerance) << p.transpose();
        // Nearer than this, a point can lie between the facets and the sphere, where the two signs
        // rightly differ.
        if (std::abs(analytic) > tolerance) {
            EXPECT_EQ(mesh < 0, analytic < 0) << p.transpose();
        }
    }
    // Rays through mesh vertices, where up to six triangles meet.
    for (const Triangle& t : triangles) {
        const V p = t.vertices[0] - 0.4f * kParityRayDirection;
        // For vertices on the far side, stepping back leads out of the sphere; those points are
        // passed over.
        if (p.norm() < 1.0f - tolerance) {
            EXPECT_LT(signed_distance_to_mesh(p, bvh), 0.0f) << p.transpose();
        }
    }
}

TEST(SignedDistance, SurfacePointsAreZeroAndFarPointsPositive) {
    const SdfBuildBvh bvh(cube());
    EXPECT_EQ(signed_distance_to_mesh(V(1, 0.3f, 0.2f), bvh), 0.0f);
    EXPECT_EQ(signed_distance_to_mesh(V(1 + 1e-8f, 0.3f, 0.2f), bvh), 0.0f);
    EXPECT_NEAR(signed_distance_to_mesh(V(3, 0, 0), bvh), 2.0f, 1e-6f);
}

TEST(SdfBuildBvh, NineTrianglesSplitIntoLeavesOfFourAndFive) {
    std::vector<Triangle> triangles;
    for (int i = 0; i < 9; ++i) {
        // The x values fall as i grows, so input order is the reverse of sorted order. The left
        // leaf should hold x = 0 to 3, which are input triangles 8, 7, 6 and 5.
        const float x = float(8 - i);
        triangles.push_back(Triangle{{V(x, 0, 0), V(x + 0.5f, 0, 0), V(x, 0.5f, 0)}});
    }
    const SdfBuildBvh bvh(triangles);
    ASSERT_EQ(bvh.nodes.size(), 3u);
    EXPECT_FALSE(bvh.nodes[0].leaf);
    EXPECT_EQ(bvh.nodes[1].triangle_count, 4);
    EXPECT_EQ(bvh.nodes[2].triangle_count, 5);
    // Sorted by centre: the left leaf holds the four smallest x.
    EXPECT_EQ(bvh.nodes[1].items[0], 8u);
}

TEST(TriangleAabbOverlaps, TouchingCountsAndSeparatedDoesNot) {
    const V min(0, 0, 0), max(1, 1, 1);
    EXPECT_TRUE(triangle_aabb_overlaps(Triangle{{V(1, 0.2f, 0.2f), V(2, 0.2f, 0.2f), V(2, 0.8f, 0.8f)}}, min, max));
    // A triangle shrunk to a point has zero edges and a zero normal, and these must not count as
    // separating axes.
    EXPECT_TRUE(triangle_aabb_overlaps(Triangle{{V(0.5f, 0.5f, 0.5f), V(0.5f, 0.5f, 0.5f), V(0.5f, 0.5f, 0.5f)}}, min, max));
    EXPECT_FALSE(triangle_aabb_overlaps(Triangle{{V(1.1f, 0, 0), V(2, 0, 0), V(2, 1, 0)}}, min, max));
    // Box-axis tests pass, the triangle's own plane separates.
    EXPECT_FALSE(triangle_aabb_overlaps(Triangle{{V(2.5f, 0, 0), V(0, 2.5f, 0), V(0, 0, 2.5f)}}, V(-1, -1, -1), V(0.5f, 0.5f, 0.5f)));
    // The plane x + y + z = 1.5 meets the box exactly at its corner (0.5, 0.5, 0.5), which counts
    // as touching; at 2.5 above, that corner falls short by 1.
    EXPECT_TRUE(triangle_aabb_overlaps(Triangle{{V(1.5f, 0, 0), V(0, 1.5f, 0), V(0, 0, 1.5f)}}, V(-1, -1, -1), V(0.5f, 0.5f, 0.5f)));
}

}  // namespace
}  // namespace rararerud_sdf_cooking::bvh
