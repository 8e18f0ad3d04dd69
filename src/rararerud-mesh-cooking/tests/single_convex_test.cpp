/*
 * Drives the single-hull builder into its three outcomes: a hull, a box for flat or oversized
 * input, and a failure for an empty cloud. The inputs are bare vertex clouds, and the hulls that
 * come back are measured by local helpers for volume and distinct planes instead of being compared
 * triangle by triangle. The last test calls the hull data's own validation directly and pins its
 * messages and the order of its checks.
 */
#include <rararerud_mesh_cooking/toolkit/single_convex.hpp>

#include <gtest/gtest.h>

#include <numbers>
#include <set>

namespace rararerud_mesh_cooking::toolkit {
namespace {

using V = Eigen::Vector3f;

// Triangles are left unset, so the builder has only the vertices to work from. The name matters
// too, as the failure message quotes it.
CanonicalMesh cloud(std::vector<V> vertices) {
    CanonicalMesh mesh;
    mesh.name = "cloud";
    mesh.vertices = std::move(vertices);
    return mesh;
}

// Sums the signed volumes of the tetrahedra between the origin and each triangle; (1,0,0),
// (0,1,0), (0,0,1) adds 1/6. For a closed surface the origin may lie anywhere, but the sum is
// positive only with outward winding, so the volume checks also cover orientation.
double volume(const convex::ConvexHullData& hull) {
    double sum = 0.0;
    for (const Triangle& t : hull.triangles) {
        const Eigen::Vector3d a = hull.vertices[t[0]].cast<double>();
        sum += a.dot(hull.vertices[t[1]].cast<double>().cross(hull.vertices[t[2]].cast<double>())) / 6.0;
    }
    return sum;
}

// Coplanar triangles collapse into one set entry made of unit normal and offset, rounded to steps
// of 1e-4 to absorb float noise. With outward winding, both triangles of the face x = 1 give
// (10000, 0, 0, 10000).
std::size_t plane_count(const convex::ConvexHullData& hull) {
    std::set<std::array<long, 4>> planes;
    for (const Triangle& t : hull.triangles) {
        const V& a = hull.vertices[t[0]];
        const V n = (hull.vertices[t[1]] - a).cross(hull.vertices[t[2]] - a).normalized();
        planes.insert({std::lround(n.x() * 1e4), std::lround(n.y() * 1e4), std::lround(n.z() * 1e4),
                       std::lround(n.dot(a) * 1e4)});
    }
    return planes.size();
}

std::vector<V> cube_corners(float low, float high) {
    std::vector<V> out;
    // Bits 0, 1 and 2 of i choose x, y and z: i = 5 gives (high, low, high).
    for (int i = 0; i < 8; ++i) out.emplace_back(i & 1 ? high : low, i & 2 ? high : low, i & 4 ? high : low);
    return out;
}

TEST(SingleConvex, UnitCubeHasSixFacesAndVolumeOne) {
    const auto result = build_single_convex_hull(cloud(cube_corners(0, 1)), std::nullopt);
    const auto* hull = std::get_if<Hull>(&result);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(plane_count(hull->data), 6u);
    EXPECT_NEAR(volume(hull->data), 1.0, 1e-6);

    // Corners at ±0.5 scaled by 2 land on exactly ±1 in float, which is why the bounds can be
    // compared with EXPECT_EQ.
    const auto scaled = build_single_convex_hull(cloud(cube_corners(-0.5f, 0.5f)), V(2, 2, 2));
    ASSERT_TRUE(std::holds_alternative<Hull>(scaled));
    EXPECT_EQ(std::get<Hull>(scaled).data.bound.min, V(-1, -1, -1));
    EXPECT_EQ(std::get<Hull>(scaled).data.bound.max, V(1, 1, 1));
}

TEST(SingleConvex, SpherePointCloudHullIsJustInsideTheSphere) {
    // Fibonacci points on the unit sphere: the hull's volume lies below the
    // sphere's and within 1 % of it.
    std::vector<V> points;
    // Keep this count within kSingleConvexVertexLimit: a larger cloud takes the box, and the Hull
    // check below would fail.
    const int n = 2000;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // Taking the middle of each of n equal slices runs z from 0.9995 to -0.9995, so no point
        // sits on a pole and r stays above zero.
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        points.emplace_back(float(r * std::cos(golden * i)), float(r * std::sin(golden * i)), float(z));
    }
    const auto result = build_single_convex_hull(cloud(points), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<Hull>(result));
    const double sphere = 4.0 / 3.0 * std::numbers::pi;
    const double v = volume(std::get<Hull>(result).data);
    EXPECT_LT(v, sphere);
    EXPECT_GT(v, 0.99 * sphere);
}

TEST(SingleConvex, FlatAndDegenerateMeshesTakeThePaddedBox) {
    struct Case {
        std::vector<V> vertices;
        std::optional<V> scale;
        V min, max;
    };
    // A flat axis is widened by 0.0005 on both sides, so z = 2 becomes 1.9995 to 2.0005. The third
    // case is a full cube flattened by a zero y scale, which shows that flatness is judged after
    // scaling.
    const Case cases[] = {
        {{V(0, 0, 2), V(1, 0, 2), V(0, 1, 2), V(1, 1, 2)}, std::nullopt, V(0, 0, 1.9995f), V(1, 1, 2.0005f)},
        {{V(3, 4, 5)}, std::nullopt, V(2.9995f, 3.9995f, 4.9995f), V(3.0005f, 4.0005f, 5.0005f)},
        {cube_corners(0, 1), V(1, 0, 1), V(0, -0.0005f, 0), V(1, 0.0005f, 1)},
        // An extent of exactly 0.001 is degenerate; the box is not padded.
        {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0.001f)}, std::nullopt, V(0, 0, 0), V(1, 1, 0.001f)},
    };
    for (const Case& c : cases) {
        const auto result = build_single_convex_hull(cloud(c.vertices), c.scale);
        const auto* box = std::get_if<AabbFallback>(&result);
        ASSERT_NE(box, nullptr);
        // isApprox is relative to the smaller norm, so an expected corner at the origin has to
        // match exactly.
        EXPECT_TRUE(box->data.bound.min.isApprox(c.min, 1e-6f)) << box->data.bound.min.transpose();
        EXPECT_TRUE(box->data.bound.max.isApprox(c.max, 1e-6f)) << box->data.bound.max.transpose();
        EXPECT_EQ(box->data.vertices.size(), 8u);
    }
    // An extent of 0.0015 is just above the 0.001 limit, so the same tetrahedron shape now gets a
    // real hull.
    EXPECT_TRUE(std::holds_alternative<Hull>(
        build_single_convex_hull(cloud({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0.0015f)}), std::nullopt)));
    EXPECT_EQ(std::get<Failed>(build_single_convex_hull(cloud({}), std::nullopt)).message,
              "mesh \"cloud\" has invalid bounds");
}

TEST(SingleConvex, TooManyVerticesTakeTheBoxWithoutQuickhull) {
    // Two opposite corners span the unit cube and the remaining points sit at its centre. Every
    // extent is 1, so flatness cannot cause the fallback and only the vertex count can.
    std::vector<V> points(kSingleConvexVertexLimit + 1, V(0.5f, 0.5f, 0.5f));
    points[0] = V(0, 0, 0);
    points[1] = V(1, 1, 1);
    const auto result = build_single_convex_hull(cloud(std::move(points)), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<AabbFallback>(result));
    EXPECT_EQ(std::get<AabbFallback>(result).data.bound.max, V(1, 1, 1));
}

TEST(ConvexHullData, RefusesBrokenHulls) {
    // Turns the outcome into a string so that each case is one comparison; an exception of another
    // type escapes and fails the test.
    const auto text = [](std::vector<V> vertices, std::vector<Triangle> triangles) -> std::string {
        try {
            convex::ConvexHullData::make(std::move(vertices), std::move(triangles));
        } catch (const convex::ConvexHullDataError& e) {
            return e.what();
        }
        return "valid";
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(text({}, {{0, 1, 2}}), "convex hull must contain at least one vertex");
    EXPECT_EQ(text({V(0, 0, 0)}, {}), "convex hull must contain at least one triangle");
    // The input has both a bad index and a NaN vertex, and the index is what gets reported:
    // indices are checked before coordinates. The next case repairs the index to reach the
    // coordinate check.
    EXPECT_EQ(text({V(0, 0, 0), V(1, 0, 0), V(nan, 0, 0)}, {{0, 1, 3}}),
              "convex hull triangle 0 references vertex 3, but vertex count is 3");
    EXPECT_EQ(text({V(0, 0, 0), V(1, 0, 0), V(nan, 0, 0)}, {{0, 1, 2}}),
              "convex hull vertex 2 contains non-finite coordinates");
    EXPECT_EQ(text({V(1, 1, 1)}, {{0, 0, 0}}), "convex hull vertices produce a zero-sized bound");
    // A flat square passes, so the bound check refuses a single point but not a bound that is thin
    // along one axis.
    EXPECT_EQ(text({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}}), "valid");
}

}  // namespace
}  // namespace rararerud_mesh_cooking::toolkit
