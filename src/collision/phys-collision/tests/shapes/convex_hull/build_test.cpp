/*
 * Builds hulls from small meshes and checks the stored form and the refusals. Vertices and planes
 * are kept in bundles of four, so the tests cover how vertices and faces map to lanes, what fills
 * the unused lanes, and how winding and degenerate triangles are treated. Two outcomes must be
 * told apart: a hull without enough volume is still returned, with a state saying so, while a mesh
 * that cannot be represented throws.
 */
#include "meshes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace phys_collision::testing {
namespace {

using phys_geom::convex_hull::ConvexHullConstructError;
using phys_geom::convex_hull::ConvexHullConstructState;
using shapes::convex_hull::build_hull_from_convex_mesh;

TEST(ConvexHullBuild, UnitCubeBundlesVolumeAreaAndCentre) {
    const auto [hull, state] = build_hull_from_convex_mesh(cube_mesh());
    EXPECT_EQ(state, ConvexHullConstructState::Success);
    // Eight vertices fill two bundles of four, and the 12 triangle planes fill three.
    EXPECT_EQ(hull.points.size(), 2u);
    EXPECT_EQ(hull.bounding_planes.size(), 3u);
    EXPECT_EQ(hull.face_count(), 12u);
    EXPECT_NEAR(hull.volume, 1.0f, 1e-6f);
    EXPECT_NEAR(hull.surface_area, 6.0f, 1e-6f);
    EXPECT_LT(hull.center.norm(), 1e-6f);
    EXPECT_FALSE(hull.shift.has_value());
    // The builder keeps the order of the vertices, so mesh indices remain valid on the hull.
    for (std::size_t v = 0; v < 8; ++v) EXPECT_EQ(hull.vertex(v), cube_mesh().vertices[v]);
    // No filler plane: every face offset is the cube's half edge.
    for (std::size_t f = 0; f < 12; ++f) EXPECT_NEAR(hull.plane(f).w(), 0.5f, 1e-6f);
}

TEST(ConvexHullBuild, FillerLanesRepeatTheLastVertexAndHoldInertPlanes) {
    // A square pyramid: 5 vertices, 6 faces.
    const ConvexMesh pyramid{{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}},
                             {0, 1, 2, 0, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0}};
    const ConvexHull hull = build(pyramid);
    ASSERT_EQ(hull.points.size(), 2u);
    // Vertex 4, the apex, takes the first lane of the second bundle and is repeated in the other
    // three, so reading a whole bundle cannot bring in a point that is not on the hull.
    for (std::size_t lane = 4; lane < 8; ++lane) EXPECT_EQ(hull.vertex(lane), Eigen::Vector3f(0, 1, 0));
    ASSERT_EQ(hull.bounding_planes.size(), 2u);
    // Six faces leave slots 6 and 7 of the second plane bundle as filler.
    for (std::size_t face = 6; face < 8; ++face) {
        EXPECT_EQ(hull.plane(face), Eigen::Vector4f(0, 0, 0, std::numeric_limits<float>::lowest()));
    }
    // The filler copies tie with the apex in this direction; the answer must still be the real
    // vertex 4 and not slot 5, 6 or 7.
    EXPECT_EQ(hull.support_point_local_narrow({0, 1, 0}).index, 4u);
}

TEST(ConvexHullBuild, InwardWindingIsTurnedOutward) {
    ConvexMesh inward = cube_mesh();
    // Swapping the last two corners of a triangle reverses its winding.
    for (std::size_t t = 0; t < inward.indices.size(); t += 3) std::swap(inward.indices[t + 1], inward.indices[t + 2]);
    const ConvexHull hull = build(inward);
    for (std::size_t f = 0; f < hull.face_count(); ++f) {
        const auto run = hull.face_run(f);
        // The builder swaps the last two corners back and leaves the first in place, so the run
        // reads as mesh indices 0, 2, 1 of the triangle.
        EXPECT_EQ(run[0].index(), inward.indices[3 * f]);
        EXPECT_EQ(run[1].index(), inward.indices[3 * f + 2]);
        EXPECT_EQ(run[2].index(), inward.indices[3 * f + 1]);
        const Eigen::Vector3f a = hull.vertex(run[0]), b = hull.vertex(run[1]), c = hull.vertex(run[2]);
        // The winding has to agree with the stored plane normal. The next check makes that normal
        // point away from the origin, which is inside the cube.
        EXPECT_GT((b - a).cross(c - a).dot(hull.plane(f).head<3>()), 0.0f);
        EXPECT_GT(hull.plane(f).head<3>().dot((a + b + c) / 3.0f), 0.0f);
    }
}

TEST(ConvexHullBuild, DegenerateTrianglesAreSkippedAndUnreferencedVerticesKept) {
    ConvexMesh mesh = cube_mesh();
    mesh.vertices.emplace_back(0.1f, 0.1f, 0.1f);
    // The triangle goes in as number 2, after the first six indices. Because it repeats a vertex
    // it gets no face, and face 2 is still the cube's 1, 3, 7.
    mesh.indices.insert(mesh.indices.begin() + 6, {1, 1, 3});
    const ConvexHull hull = build(mesh);
    EXPECT_EQ(hull.face_count(), 12u);
    EXPECT_EQ(hull.face_run(2)[0].index(), 1u);
    EXPECT_EQ(hull.face_run(2)[2].index(), 7u);
    EXPECT_EQ(hull.vertex(8), Eigen::Vector3f(0.1f, 0.1f, 0.1f));
}

TEST(ConvexHullBuild, FlatCloudIsVolumeTooSmallCentredOnTheVertexMean) {
    // The square is covered once from each side, so the surface is closed but encloses nothing.
    // With no volume to weight by, the centre is the mean of the four corners, (1, 0, 1).
    const ConvexMesh flat{{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}};
    const auto [hull, state] = build_hull_from_convex_mesh(flat);
    EXPECT_EQ(state, ConvexHullConstructState::VolumeTooSmall);
    EXPECT_EQ(hull.center, Eigen::Vector3f(1, 0, 1));
    EXPECT_NEAR(hull.volume, 0.0f, 1e-6f);
}

ConvexMesh repeated_tetrahedron(std::size_t vertices, std::size_t copies) {
    ConvexMesh mesh = tetrahedron_mesh();
    // The added vertices lie inside the tetrahedron (0.1 + 0.1 + 0.1 < 1) and no triangle uses
    // them, so they raise the count without changing the shape.
    mesh.vertices.resize(vertices, Eigen::Vector3f(0.1f, 0.1f, 0.1f));
    // A separate copy is needed: inserting a vector's own range into itself is not allowed, as
    // growth invalidates the iterators.
    const std::vector<std::uint32_t> one = mesh.indices;
    for (std::size_t c = 1; c < copies; ++c) mesh.indices.insert(mesh.indices.end(), one.begin(), one.end());
    return mesh;
}

TEST(ConvexHullBuild, DegenerateMeshesAreRefused) {
    ConvexMesh three = tetrahedron_mesh();
    three.vertices.pop_back();
    // Twelve valid indices, so that the vertex count is the only reason to refuse this mesh.
    three.indices = {0, 1, 2, 0, 2, 1, 1, 2, 0, 0, 1, 2};
    ConvexMesh nine = tetrahedron_mesh();
    nine.indices.resize(9);
    ConvexMesh thirteen = tetrahedron_mesh();
    thirteen.indices.push_back(0);
    ConvexMesh late_index = cube_mesh();
    // The cube has vertices 0 to 7, so 8 is the first invalid index; placing it last requires the
    // check to reach the final triangle.
    late_index.indices.back() = 8;
    ConvexMesh all_degenerate = tetrahedron_mesh();
    all_degenerate.indices = {0, 0, 1, 1, 2, 2, 3, 3, 0, 2, 2, 2};
    const std::vector<std::pair<const char*, ConvexMesh>> cases{
        {"three vertices", three},
        {"nine indices", nine},
        {"thirteen indices", thirteen},
        {"index equal to the vertex count in the last triangle", late_index},
        {"no non-degenerate triangle", all_degenerate},
        // 16-bit bundle numbers would alias vertex 4 * 65536 onto vertex 0.
        {"more vertices than bundle numbers address", repeated_tetrahedron(4 * 65536 + 1, 1)},
        {"more faces than bundle numbers address", repeated_tetrahedron(4, 65536 + 1)},
    };
    for (const auto& [name, mesh] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(build_hull_from_convex_mesh(mesh), ConvexHullConstructError);
    }
    // The unmodified tetrahedron must build, which ties the refusals above to the change made in
    // each case.
    EXPECT_NO_THROW(build_hull_from_convex_mesh(tetrahedron_mesh()));
    // The largest vertex count allowed: 65536 bundles of four, 262144 vertices. One more is
    // refused above.
    EXPECT_NO_THROW(build_hull_from_convex_mesh(repeated_tetrahedron(4 * 65536, 1)));
}

}  // namespace
}  // namespace phys_collision::testing
