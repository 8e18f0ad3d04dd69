/*
 * Exercises the mesh pipeline stage by stage, from removing close points and shifting to the hull
 * record, and then as a whole through the public overloads. Cubes serve as the main input because
 * their faces, volume and vertex positions are known exactly. Later cases cover inputs that give a
 * substitute or a face-limited hull, where the state tells the caller what happened.
 */
#include "phys_geom/convex_hull.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ch = phys_geom::convex_hull;
using State = ch::ConvexHullConstructState;
using V = Eigen::Vector3f;
using D = Eigen::Vector3d;

namespace {

// Bits 0, 1 and 2 of the index choose upper over lower for x, y and z, so corner 3 is (upper,
// upper, lower). Tests rely on this fixed order when they compare vertex lists.
std::vector<V> cube_corners(float lower = 0.0f, float upper = 1.0f) {
    std::vector<V> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back(i & 1 ? upper : lower, i & 2 ? upper : lower, i & 4 ? upper : lower);
    }
    return corners;
}

// Every triangle faces away from the solid's centre.
void expect_outward_triangles(const ch::ConvexMesh& mesh) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // The mean of the vertices lies strictly inside a convex solid with volume, so it can serve as
    // the inner reference point.
    V center = V::Zero();
    for (const V& v : mesh.vertices) center += v;
    center /= static_cast<float>(mesh.vertices.size());
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const V& a = mesh.vertices[mesh.indices[t]];
        const V& b = mesh.vertices[mesh.indices[t + 1]];
        const V& c = mesh.vertices[mesh.indices[t + 2]];
        // The strict comparison also rejects triangles without area, whose cross product is zero,
        // and flat meshes, whose planes pass through the centre.
        EXPECT_GT((b - a).cross(c - a).dot(a - center), 0.0f) << t;
    }
}

}  // namespace

TEST(DedupClosePoints, KeepsTheFirstPointOfEachCell) {
    EXPECT_TRUE(ch::dedup_close_points({}).empty());
    EXPECT_EQ(ch::dedup_close_points({D(1, 2, 3)}).size(), 1u);
    // Equal points have a zero diagonal, from which no cell size can be formed, so the function
    // returns the first point early.
    EXPECT_EQ(ch::dedup_close_points(std::vector<D>(5, D(1, 2, 3))).size(), 1u);

    // Diagonal 1 -> cells of 1e-7: (0.2e-7, 0.3e-7) share cell 0; 0.49e-7 and 0.51e-7 straddle a border.
    const std::vector<D> points = {D(0, 0, 0), D(1, 0, 0), D(0.2e-7, 0, 0), D(0.3e-7, 0, 0),
                                   D(0.49e-7, 0, 0), D(0.51e-7, 0, 0)};
    const std::vector<D> kept = ch::dedup_close_points(points);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], D(0, 0, 0));
    EXPECT_EQ(kept[1], D(1, 0, 0));
    EXPECT_EQ(kept[2], D(0.51e-7, 0, 0));
}

TEST(ShiftPoints, RecenterMovesTheBoxCentreToTheOrigin) {
    std::vector<D> points = {D(10, 10, 10), D(12, 12, 12), D(11, 10.5, 12)};
    // The box spans 10 to 12 on each axis, so its centre is 11 throughout. The mean of the points
    // would differ, at about (11, 10.83, 11.33).
    const ch::ShiftedPoints shifted = ch::shift_points_f64(points, ch::mesh_hull_params(true));
    ASSERT_TRUE(shifted.shift.has_value());
    EXPECT_EQ(*shifted.shift, V(11, 11, 11));
    EXPECT_EQ(shifted.points[2], D(0, -0.5, 1));

    const ch::ShiftedPoints plain = ch::shift_points_f64(points, ch::mesh_hull_params(false));
    EXPECT_FALSE(plain.shift.has_value());
    EXPECT_EQ(plain.points, points);

    // An empty cloud with recentring on still reports a shift, of zero, whereas recentring off
    // reports none.
    const ch::ShiftedPoints empty = ch::shift_points_f64({}, ch::mesh_hull_params(true));
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(empty.shift, V::Zero());
}

TEST(NewImpl, UnitCubeRecord) {
    std::vector<D> corners;
    for (const V& v : cube_corners()) corners.push_back(v.cast<double>());
    const ch::ConvexHull hull = ch::new_impl(corners, ch::mesh_hull_params(false).quick_hull);
    EXPECT_EQ(hull.state, State::Success);
    EXPECT_FALSE(hull.shift.has_value());
    // Six faces rather than twelve: each side is held as one quadrilateral, and triangles appear
    // only in to_convex_mesh.
    ASSERT_EQ(hull.faces.size(), 6u);
    EXPECT_FLOAT_EQ(hull.volume, 1.0f);
    EXPECT_FLOAT_EQ(hull.area, 12.0f);
    EXPECT_TRUE(hull.center_of_mass.isApprox(V::Constant(0.5f)));
    for (const ch::ConvexHullFace& face : hull.faces) {
        // The face centre lies on its plane, half a unit from the cube centre along the normal.
        EXPECT_NEAR(face.normal.dot(face.center), face.offset, 1e-6f);
        // Checks the direction of the normals too: a normal pointing inwards would flip the sign
        // of the right-hand side.
        EXPECT_TRUE((face.center - V::Constant(0.5f)).isApprox(0.5f * face.normal));
    }
}

TEST(BuildConvexMesh, UnitCubeGivesTwelveTriangles) {
    const std::vector<V> corners = cube_corners();
    const ch::ConvexMeshResult result = ch::build_convex_mesh(std::span<const V>(corners), false);
    EXPECT_EQ(result.state, State::Success);
    // Exact comparison works because 0 and 1 survive the trip from float to double and back; it
    // also pins the input order of the vertices.
    EXPECT_EQ(result.mesh.vertices, corners);
    // Six quadrilaterals of two triangles each, at three indices per triangle.
    ASSERT_EQ(result.mesh.indices.size(), 36u);
    expect_outward_triangles(result.mesh);
    // A quadrilateral (r0, r1, r2, r3) fans into (r0, r1, r2), (r0, r2, r3).
    for (std::size_t t = 0; t < 36; t += 6) {
        EXPECT_EQ(result.mesh.indices[t], result.mesh.indices[t + 3]);
        EXPECT_EQ(result.mesh.indices[t + 2], result.mesh.indices[t + 4]);
    }
}

TEST(BuildConvexMesh, TheThreeFormsAndDuplicatesAgree) {
    const std::vector<V> corners = cube_corners(-1.0f, 1.0f);
    std::vector<V> duplicated = corners;
    // The copy comes last, and the first point of a cell is the one kept, so the hull builder
    // receives the same list in both runs.
    duplicated.push_back(corners[3]);
    const ch::ConvexMeshResult plain = ch::build_convex_mesh(std::span<const V>(corners), false);
    const ch::ConvexMeshResult with_duplicate = ch::build_convex_mesh(std::span<const V>(duplicated), false);
    EXPECT_EQ(plain.mesh.vertices, with_duplicate.mesh.vertices);
    EXPECT_EQ(plain.mesh.indices, with_duplicate.mesh.indices);

    const std::vector<V> unit = cube_corners(-0.5f, 0.5f);
    // 0.5 times 2 is exact in float, which allows the scaled result to be compared without a
    // tolerance.
    const ch::ConvexMeshResult scaled = ch::build_convex_mesh(std::span<const V>(unit), V(2, 2, 2), false);
    EXPECT_EQ(scaled.mesh.vertices, plain.mesh.vertices);
    EXPECT_EQ(scaled.mesh.indices, plain.mesh.indices);

    // The temporary copy selects the overload that takes ownership and leaves corners intact.
    const ch::ConvexMeshResult owned = ch::build_convex_mesh(std::vector<V>(corners), false);
    EXPECT_EQ(owned.mesh.indices, plain.mesh.indices);
}

TEST(BuildConvexMesh, RecenteredPointsLieAroundTheOrigin) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(10.0f, 12.0f);
    // The corners fix the bounding box at 10 to 12 whatever the random points are, so the shift is
    // exactly 11 and the hull keeps just the eight corners. This matters because the
    // distribution's output for a given seed may differ between standard libraries.
    std::vector<V> points = cube_corners(10.0f, 12.0f);
    for (int i = 0; i < 50; ++i) points.emplace_back(coordinate(rng), coordinate(rng), coordinate(rng));
    const ch::ConvexMeshResult result = ch::build_convex_mesh(std::span<const V>(points), true);
    ASSERT_EQ(result.mesh.vertices.size(), 8u);
    for (const V& v : result.mesh.vertices) EXPECT_EQ(v.cwiseAbs(), V::Ones());
    expect_outward_triangles(result.mesh);
}

TEST(BuildConvexMesh, SubstituteAndLimitedHullsCarryTheirState) {
    const std::vector<V> none;
    const ch::ConvexMeshResult empty = ch::build_convex_mesh(std::span<const V>(none), false);
    EXPECT_EQ(empty.state, State::PointCountLessThanFour);
    EXPECT_EQ(empty.mesh.vertices.size(), 8u);
    EXPECT_EQ(empty.mesh.indices.size(), 36u);

    const std::vector<V> one = {V(1, 2, 3)};
    EXPECT_EQ(ch::build_convex_mesh(std::span<const V>(one), false).state, State::PointCountLessThanFour);

    // Five distinct points are enough by count, so it is their common plane z = 0 that triggers
    // the state. The outward check then shows that the mesh returned has thickness.
    const std::vector<V> flat = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0), V(0.5f, 0.5f, 0)};
    const ch::ConvexMeshResult square = ch::build_convex_mesh(std::span<const V>(flat), false);
    EXPECT_EQ(square.state, State::VolumeTooSmall);
    expect_outward_triangles(square.mesh);

    // Points on a sphere need about twice as many faces as points: over the 8191 limit.
    std::mt19937 rng(5);
    std::normal_distribution<float> gauss;
    // A closed triangulated hull with V vertices has 2V - 4 faces, here 9996 if all the points are
    // corners.
    std::vector<V> sphere(5000);
    // Normalised Gaussian triples spread evenly over the sphere, without clustering towards any
    // axis.
    for (V& v : sphere) v = V(gauss(rng), gauss(rng), gauss(rng)).normalized();
    const ch::ConvexMeshResult limited = ch::build_convex_mesh(std::span<const V>(sphere), false);
    EXPECT_EQ(limited.state, State::FaceCountLimitHit);
    // The lower bound shows that the hull built up to the limit is kept, not swapped for a small
    // substitute.
    EXPECT_GT(limited.mesh.indices.size(), 3u * 8000u);
    EXPECT_LE(limited.mesh.indices.size(), 3u * 8191u);
}

TEST(ConvexHullConstructError, DebugText) {
    const ch::ConvexHullConstructError error(ch::ConvexHullConstructError::Kind::Degenerate);
    EXPECT_STREQ(error.what(), "Degenerate");
}
