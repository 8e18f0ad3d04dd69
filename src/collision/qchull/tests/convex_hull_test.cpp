/*
 * Builds hulls from point sets whose answer is known or can be checked by geometry, then tests the
 * counts, measures and state that come back. Boxes and the cylinder have exact expected numbers,
 * while random clouds lean on expect_closed_convex_hull for closure, convexity and containment.
 * Inputs with too few points or no thickness still give a hull, a widened box, and the state tells
 * it apart from a true one. A stop at the face limit has its own state too.
 */
#include "hull_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qh = qchull::algo::quick_hull;
using qchull_test::cube_corners;
using qchull_test::default_params;
using qchull_test::expect_closed_convex_hull;
using qchull_test::random_cloud;
using State = qh::ConvexHullConstructState;

namespace {

// Throwing ends the calling test at once. An ASSERT could not be used here, because it needs a
// function that returns void.
qh::ConvexHull build(const std::vector<Eigen::Vector3d>& points, const qh::QuickHullParams& params = default_params()) {
    std::optional<qh::ConvexHull> hull = qh::build_convex_hull(points, params);
    if (!hull) throw std::runtime_error("no hull");
    return *std::move(hull);
}

// Corner i takes the upper x, y or z where bit 0, 1 or 2 of i is set, so i = 5 is (upper x, lower
// y, upper z). The order of hull.points is therefore part of the check.
void expect_box(const qh::ConvexHull& hull, const Eigen::Vector3d& lower, const Eigen::Vector3d& upper) {
    ASSERT_EQ(hull.points.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Eigen::Vector3d corner((i & 1) ? upper.x() : lower.x(), (i & 2) ? upper.y() : lower.y(),
                                     (i & 4) ? upper.z() : lower.z());
        EXPECT_NEAR((hull.points[i] - corner).norm(), 0.0, 1e-12) << i;
    }
    // Six sides with four corners each give 24 indices, so no side may be left as two triangles.
    EXPECT_EQ(hull.face_offsets.size(), 6u);
    EXPECT_EQ(hull.face_indices.size(), 24u);
}

}  // namespace

TEST(BuildConvexHull, UnitCubeMeasures) {
    const auto points = cube_corners();
    const qh::ConvexHull hull = build(points);
    EXPECT_EQ(hull.state, State::Success);
    EXPECT_FALSE(hull.shift.has_value());
    EXPECT_EQ(hull.points.size(), 8u);
    EXPECT_EQ(hull.face_offsets.size(), 6u);
    EXPECT_EQ(hull.face_indices.size(), 24u);
    EXPECT_NEAR(hull.volume, 1.0, 1e-14);
    // The area field holds twice the surface: six unit squares make 6, and 12 is expected.
    EXPECT_NEAR(hull.area, 12.0, 1e-14);
    EXPECT_NEAR((hull.center_of_mass - Eigen::Vector3d::Constant(0.5)).norm(), 0.0, 1e-14);
    expect_closed_convex_hull(hull, points, 1e-12);
}

TEST(BuildConvexHull, OffsetBoxVolumeCentroidAndArea) {
    // Box of sides 1, 2, 4 centred at (3, 4, 5), corners plus interior and face points.
    std::vector<Eigen::Vector3d> points;
    for (const auto& corner : cube_corners()) {
        // The unit corners map to x from 2.5 to 3.5, y from 3 to 5 and z from 3 to 7.
        points.emplace_back(2.5 + corner.x(), 3.0 + 2.0 * corner.y(), 3.0 + 4.0 * corner.z());
    }
    // The centre, a point on side y = 5 and a point on side x = 3.5: none of them may add a face.
    points.emplace_back(3.0, 4.0, 5.0);
    points.emplace_back(3.0, 5.0, 5.0);
    points.emplace_back(3.5, 4.2, 6.0);
    const qh::ConvexHull hull = build(points);
    EXPECT_EQ(hull.face_offsets.size(), 6u);
    EXPECT_NEAR(hull.volume, 8.0, 1e-12);
    // The surface is 2 * (1*2 + 1*4 + 2*4) = 28, and the field holds double that, 56.
    EXPECT_NEAR(hull.area, 2.0 * 2.0 * (2.0 + 4.0 + 8.0), 1e-12);
    EXPECT_NEAR((hull.center_of_mass - Eigen::Vector3d(3, 4, 5)).norm(), 0.0, 1e-12);
    expect_closed_convex_hull(hull, points, 1e-12);
}

TEST(BuildConvexHull, RandomCloudsContainEveryPoint) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        for (const std::size_t count : {4u, 10u, 100u, 2000u}) {
            const auto points = random_cloud(count, seed);
            const qh::ConvexHull hull = build(points);
            EXPECT_EQ(hull.state, State::Success);
            expect_closed_convex_hull(hull, points, 1e-12);
        }
    }
}

TEST(BuildConvexHull, RandomSpherePointsFarFromTheOrigin) {
    // Every point is a vertex; the offset makes the automatic tolerance grow with the coordinates.
    for (const double offset : {0.0, 1e4}) {
        auto points = random_cloud(3000, 9);
        for (Eigen::Vector3d& p : points) p = p.normalized() + Eigen::Vector3d::Constant(offset);
        const qh::ConvexHull hull = build(points);
        EXPECT_EQ(hull.state, State::Success);
        // The allowed error grows from 1e-9 at the origin to about 1e-5 at offset 1e4, since large
        // coordinates leave fewer digits for plane distances.
        expect_closed_convex_hull(hull, points, 1e-9 * (1.0 + offset));
        EXPECT_EQ(hull.points.size(), points.size());
        // Clearly convex edges never merge: points in general position give triangles only.
        EXPECT_EQ(hull.face_indices.size(), 3 * hull.face_offsets.size());
        // A polytope with its vertices on the unit sphere lies inside the ball, so its volume
        // stays below 4/3 pi. With 3000 points the gap must be under 0.05.
        EXPECT_LT(hull.volume, 4.0 / 3.0 * M_PI);
        EXPECT_GT(hull.volume, 4.0 / 3.0 * M_PI - 0.05);
    }
}

TEST(BuildConvexHull, RandomInteriorPointsInsideCubeLeaveTheCube) {
    auto points = random_cloud(1000, 11);
    // Maps [-1, 1) to [0, 1), so no cloud point lies beyond the cube whose corners are added after
    // it.
    for (Eigen::Vector3d& p : points) p = 0.5 * (p + Eigen::Vector3d::Ones());
    for (const auto& corner : cube_corners()) points.push_back(corner);
    const qh::ConvexHull hull = build(points);
    EXPECT_EQ(hull.points.size(), 8u);
    EXPECT_EQ(hull.face_offsets.size(), 6u);
    EXPECT_NEAR(hull.volume, 1.0, 1e-12);
}

TEST(BuildConvexHull, CoplanarGridOnBoxSurfaceGivesSixFaces) {
    // Many coplanar points per side exercise the merging of coplanar triangles.
    std::vector<Eigen::Vector3d> points;
    const int n = 6;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            for (int k = 0; k <= n; ++k) {
                // Keeps the outer layer of the grid only: 7^3 - 5^3 = 218 points, with shared
                // edges and corners entered once.
                if (i == 0 || j == 0 || k == 0 || i == n || j == n || k == n) {
                    points.emplace_back(2.0 * i / n, 3.0 * j / n, 1.0 * k / n);
                }
            }
        }
    }
    const qh::ConvexHull hull = build(points);
    EXPECT_EQ(hull.face_offsets.size(), 6u);
    EXPECT_NEAR(hull.volume, 6.0, 1e-12);
    EXPECT_NEAR(hull.area, 2.0 * 2.0 * (6.0 + 2.0 + 3.0), 1e-12);
    expect_closed_convex_hull(hull, points, 1e-12);
}

TEST(BuildConvexHull, PointsOnSphereAndCylinder) {
    std::vector<Eigen::Vector3d> sphere;
    for (int i = 0; i < 24; ++i) {
        // Rings 1 to 11 leave out the poles, where all 24 angles would land on nearly the same
        // point. Each pole is added once below.
        for (int j = 1; j < 12; ++j) {
            const double phi = 2.0 * M_PI * i / 24.0;
            const double theta = M_PI * j / 12.0;
            sphere.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    }
    sphere.emplace_back(0, 0, 1);
    sphere.emplace_back(0, 0, -1);
    expect_closed_convex_hull(build(sphere), sphere, 1e-12);

    // Cylinder: two coplanar rings make two polygon caps.
    std::vector<Eigen::Vector3d> cylinder;
    for (int i = 0; i < 32; ++i) {
        const double phi = 2.0 * M_PI * i / 32.0;
        cylinder.emplace_back(std::cos(phi), std::sin(phi), -1.0);
        cylinder.emplace_back(std::cos(phi), std::sin(phi), 1.0);
    }
    const qh::ConvexHull hull = build(cylinder);
    expect_closed_convex_hull(hull, cylinder, 1e-12);
    std::size_t caps = 0;
    for (std::size_t f = 0; f < hull.face_offsets.size(); ++f) {
        // Side normals have z near 0, so only the caps pass this threshold.
        if (std::abs(hull.normals[f].z()) > 0.999) {
            ++caps;
            EXPECT_EQ(qchull_test::run(hull, f).size(), 32u);
        }
    }
    EXPECT_EQ(caps, 2u);
    // 32 side quadrilaterals and 2 caps.
    EXPECT_EQ(hull.face_offsets.size(), 34u);
    // A regular 32-gon of radius 1 has area 16 * sin(2 pi / 32), and the height of 2 doubles it.
    EXPECT_NEAR(hull.volume, 32.0 * std::sin(2.0 * M_PI / 32.0), 1e-12);
}

TEST(BuildConvexHull, FewerThanFourPointsGetABoxOverTheirBounds) {
    const std::vector<Eigen::Vector3d> points = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    const qh::ConvexHull hull = build(points);
    EXPECT_EQ(hull.state, State::PointCountLessThanFour);
    // Thin z widened to max(0.1 * smallest extent, 0.01) = 0.1.
    expect_box(hull, {0, 0, -0.05}, {1, 2, 0.05});
    EXPECT_NEAR(hull.volume, 0.2, 1e-14);
}

TEST(BuildConvexHull, NoPointsGiveTheSmallCube) {
    const qh::ConvexHull hull = build({});
    EXPECT_EQ(hull.state, State::PointCountLessThanFour);
    // With no bounds to start from, the box is centred on the origin.
    expect_box(hull, Eigen::Vector3d::Constant(-0.01), Eigen::Vector3d::Constant(0.01));
}

TEST(BuildConvexHull, FlatInputsGetAWidenedBox) {
    const std::vector<Eigen::Vector3d> equal(5, Eigen::Vector3d(5, 5, 5));
    const qh::ConvexHull point_hull = build(equal);
    EXPECT_EQ(point_hull.state, State::VolumeTooSmall);
    // Five points pass the count check, so the state names the volume instead. With no extent on
    // any axis, each is widened by 0.01 both ways.
    expect_box(point_hull, Eigen::Vector3d::Constant(4.99), Eigen::Vector3d::Constant(5.01));

    const std::vector<Eigen::Vector3d> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const qh::ConvexHull square_hull = build(square);
    EXPECT_EQ(square_hull.state, State::VolumeTooSmall);
    // The smallest non-zero extent is 2, so z gets a thickness of 0.1 * 2 = 0.2, half on each
    // side.
    expect_box(square_hull, {-1, -1, -0.1}, {1, 1, 0.1});
    expect_closed_convex_hull(square_hull, square, 1e-12);
}

TEST(BuildConvexHull, FaceLimitKeepsOrRebuildsTheStoppedHull) {
    const auto points = random_cloud(3000, 5);
    auto params = default_params();
    params.max_faces = 60;
    const qh::ConvexHull kept = build(points, params);
    EXPECT_EQ(kept.state, State::FaceCountLimitHit);
    EXPECT_LE(kept.face_offsets.size(), 60u);
    // No inputs are passed, because a hull stopped at the limit may leave points outside; only its
    // own shape is checked.
    expect_closed_convex_hull(kept, {}, 1e-12);

    // The params carry over, so the second build differs from the first in both the rebuild flag
    // and the limit.
    params.rebuild_on_face_limit = true;
    params.max_faces = 100;
    const qh::ConvexHull rebuilt = build(points, params);
    EXPECT_EQ(rebuilt.state, State::FaceCountLimitHit);
    expect_closed_convex_hull(rebuilt, {}, 1e-12);
    // Planes pushed out to the farthest points enclose more than the stopped hull.
    EXPECT_GT(rebuilt.volume, kept.volume);
}

TEST(BuildConvexHull, StateDebugTexts) {
    EXPECT_EQ(qh::to_string(State::Success), "Success");
    EXPECT_EQ(qh::to_string(State::PointCountLessThanFour), "PointCountLessThanFour");
    EXPECT_EQ(qh::to_string(State::VolumeTooSmall), "VolumeTooSmall");
    EXPECT_EQ(qh::to_string(State::FaceCountLimitHit), "FaceCountLimitHit");
}

TEST(BuildConvexHull, DegenerateIntegerGridClouds) {
    // Small integer coordinates: many coplanar and collinear points and duplicates.
    for (unsigned seed = 0; seed < 200; ++seed) {
        std::mt19937_64 rng(seed);
        std::uniform_int_distribution<int> coordinate(-3, 3);
        // 20 to 69 points, drawn from a grid of 7 * 7 * 7 positions.
        std::vector<Eigen::Vector3d> points(20 + seed % 50);
        for (Eigen::Vector3d& p : points) p = Eigen::Vector3d(coordinate(rng), coordinate(rng), coordinate(rng));
        const std::optional<qh::ConvexHull> hull = qh::build_convex_hull(points, default_params());
        ASSERT_TRUE(hull.has_value()) << seed;
        // A cloud that ends in another state is only required to have a hull.
        if (hull->state == State::Success) expect_closed_convex_hull(*hull, points, 1e-12);
        // Stops at the first failing seed and names it, which the messages from
        // expect_closed_convex_hull do not.
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed;
    }
}
