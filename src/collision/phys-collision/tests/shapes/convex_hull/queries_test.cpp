/*
 * Queries built hulls: support points, bounds, ray casts, face picking, containment and triangle
 * iteration on one hull, and the wide forms that handle four hulls at once. Most tests use the
 * unit cube, whose numbering of vertices and faces makes the tie-breaking rules visible. The shift
 * is a separate field applied by the bounds and ray queries, so tests set it after building. The
 * last two tests go through the shape set of a container.
 */
#include "meshes.hpp"

#include "phys_collision/shapes/convex_hull/wide.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

using collision_tasks::ConvexHullWide;
using shapes::Ray;
using shapes::convex_hull::ConvexHullTriangleIter;

TEST(ConvexHullQueries, SupportTiesGoToTheLowerColumnThenTheEarlierBundle) {
    const ConvexHull cube = build(cube_mesh());
    // Top vertices 2, 3, 6, 7 tie: column 2 beats column 3, bundle 0 beats bundle 1.
    EXPECT_EQ(cube.support_point_local_narrow({0, 1, 0}).index, 2u);
    // No ties here: a diagonal direction has a single furthest corner, vertex 7 for (1, 1, 1) and
    // vertex 5 for (1, -1, 1).
    EXPECT_EQ(cube.support_point_local_narrow({1, 1, 1}).index, 7u);
    EXPECT_EQ(cube.support_point_local_narrow({1, -1, 1}).point, Eigen::Vector3f(0.5f, -0.5f, 0.5f));
}

TEST(ConvexHullQueries, BoundsArePaddedAndShifted) {
    ConvexHull cube = build(cube_mesh());
    // The bounds are 0.01 wider than the cube on each side: 0.5 + 0.01 = 0.51.
    EXPECT_TRUE(cube.compute_aabb().min.isApprox(Eigen::Vector3f::Constant(-0.51f)));
    EXPECT_TRUE(cube.compute_aabb().max.isApprox(Eigen::Vector3f::Constant(0.51f)));
    cube.shift = Eigen::Vector3f(1, 2, 3);
    // The shift moves the padded box as a whole: 1 - 0.51 = 0.49 and 1 + 0.51 = 1.51 in x.
    EXPECT_TRUE(cube.compute_aabb().min.isApprox(Eigen::Vector3f(0.49f, 1.49f, 2.49f)));
    EXPECT_TRUE(cube.compute_aabb().max.isApprox(Eigen::Vector3f(1.51f, 2.51f, 3.51f)));
}

TEST(ConvexHullQueries, RayCasts) {
    const ConvexHull cube = build(cube_mesh());
    const Eigen::Vector3f z = Eigen::Vector3f::UnitZ();
    const auto hit = cube.raycast({{0.1f, 0.2f, -2.0f}, z, 10.0f, 1});
    ASSERT_TRUE(hit.has_value());
    // From z = -2 to the face at z = -0.5.
    EXPECT_NEAR(hit->distance, 1.5f, 1e-6f);
    EXPECT_TRUE(hit->normal.isApprox(-z));
    EXPECT_FALSE(cube.raycast({{0.1f, 0.2f, -2.0f}, z, 1.5f, 1}).has_value()) << "entry at the maximum distance";
    // The distance limit is exclusive: 1.5 misses and anything just above it hits.
    EXPECT_TRUE(cube.raycast({{0.1f, 0.2f, -2.0f}, z, 1.5001f, 1}).has_value());
    EXPECT_FALSE(cube.raycast({{0.0f, 2.0f, -2.0f}, z, 10.0f, 1}).has_value()) << "parallel, outside";
    EXPECT_FALSE(cube.raycast({{0.0f, 0.0f, 2.0f}, z, 10.0f, 1}).has_value()) << "pointing away";

    EXPECT_FALSE(cube.raycast({{0.1f, 0.1f, 0.1f}, z, 10.0f, 1}).has_value()) << "inside, solid";
    // With the flag clear, a start inside the hull counts as an immediate hit: distance 0, and a
    // normal opposite to the ray because no face was crossed.
    const auto inside = cube.raycast({{0.1f, 0.1f, 0.1f}, z, 10.0f, 0});
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->distance, 0.0f);
    EXPECT_EQ(inside->normal, -z);

    ConvexHull shifted = cube;
    shifted.shift = Eigen::Vector3f(0, 0, 1);
    // The shift puts the entry face at z = 0.5, which is 2.5 from the start.
    EXPECT_NEAR(shifted.raycast({{0.1f, 0.2f, -2.0f}, z, 10.0f, 1})->distance, 2.5f, 1e-6f);
}

TEST(ConvexHullQueries, FacePickPrefersAlignmentThenContainmentThenTheLaterFace) {
    const ConvexHull cube = build(cube_mesh());
    // The planes of the +x, +y and +z sides all pass through this corner, so distance cannot
    // decide and alignment with the direction selects +x. Its two triangles both contain the
    // corner, which leaves the later one, face 3.
    const Eigen::Vector3f corner(0.5f, 0.5f, 0.5f);
    // Faces 2 and 3 are the +x triangles; both touch the corner and align.
    const auto side = cube.pick_representative_face({1, 0, 0}, corner, 1e-5f);
    EXPECT_EQ(side.face, 3u);
    EXPECT_TRUE(side.normal.isApprox(Eigen::Vector3f::UnitX()));
    // Only face 2 (1, 3, 7) holds this point of the +x side.
    EXPECT_EQ(cube.pick_representative_face({1, 0, 0}, {0.5f, 0.3f, -0.3f}, 1e-5f).face, 2u);
    // The nearer face wins over a better aligned one.
    EXPECT_EQ(cube.pick_representative_face({0, 1, 0}, {0.5f, 0.0f, -0.3f}, 1e-5f).normal, Eigen::Vector3f::UnitX());
}

TEST(ConvexHullQueries, InFaceCountsEdgesAsInside) {
    const ConvexHull cube = build(cube_mesh());
    // Face 2 runs 1, 3, 7: (0.5, -0.5, -0.5), (0.5, 0.5, -0.5), (0.5, 0.5, 0.5).
    EXPECT_TRUE(cube.is_in_face_scalar({0.5f, 0.0f, -0.5f}, 2));
    // Only the position along the face's plane is tested, so a point 2.5 in front of it still
    // counts.
    EXPECT_TRUE(cube.is_in_face_scalar({3.0f, 0.0f, 0.0f}, 2)) << "height above the face does not matter";
    // Moving 0.0001 past the edge from vertex 1 to vertex 3 is enough to be outside.
    EXPECT_FALSE(cube.is_in_face_scalar({0.5f, 0.0f, -0.5001f}, 2));
}

TEST(ConvexHullQueries, TrianglesComeOutFirstThirdSecond) {
    const ConvexHull tetra = build(tetrahedron_mesh());
    // The iterator keeps its position between calls: one triangle per face in face order, then an
    // empty result. Swapping the second and third corners reverses the winding of the stored face.
    ConvexHullTriangleIter triangles(tetra);
    for (std::size_t f = 0; f < 4; ++f) {
        const auto triangle = triangles.next();
        ASSERT_TRUE(triangle.has_value());
        const auto run = tetra.face_run(f);
        EXPECT_EQ((*triangle)[0], tetra.vertex(run[0]));
        EXPECT_EQ((*triangle)[1], tetra.vertex(run[2]));
        EXPECT_EQ((*triangle)[2], tetra.vertex(run[1]));
    }
    EXPECT_FALSE(triangles.next().has_value());
}

TEST(ConvexHullQueries, WideQueriesReadOnlyUsedLanes) {
    ConvexHull moved = build(tetrahedron_mesh());
    moved.shift = Eigen::Vector3f(1, 2, 3);
    const HullStore store = store_of({build(cube_mesh()), moved});
    ConvexHullWide wide;
    // Lanes 1 to 3 name the same hull, so a zero in one of them shows that the lane was not read,
    // not that its hull has a zero value.
    wide.keys = {store.ids[0], store.ids[1], store.ids[1], store.ids[1]};
    const auto centers = collision_tasks::get_center(wide, store.container, 2);
    // The centre comes out without the hull's shift of (1, 2, 3); a caller that wants the shifted
    // position has to fetch the shift separately.
    EXPECT_TRUE(centers.lane(1).isApprox(Eigen::Vector3f::Constant(0.25f)));
    EXPECT_EQ(centers.lane(2), Eigen::Vector3f::Zero());
    const auto shifts = collision_tasks::get_convexhull_shift_wide(wide, store.container, 3);
    EXPECT_EQ(shifts.lane(0), Eigen::Vector3f::Zero());
    EXPECT_EQ(shifts.lane(2), Eigen::Vector3f(1, 2, 3));
    // The count of 3 ends before this lane, which stays zero although its hull does have a shift.
    EXPECT_EQ(shifts.lane(3), Eigen::Vector3f::Zero());

    // Lane 3 now has no hull at all and must not be looked up, even though its mask bit is clear.
    wide.keys[3] = collision_tasks::NONE_PAIR_KEY;
    const auto support = collision_tasks::MinkowskiSupportWide<ConvexHullWide>::support_point_local_masked(
        wide, lanes::Vec3x4::splat(Eigen::Vector3f(1, 1, 1)), &store.container,
        lanes::Mask4::from_lanes(false, false, true, false));
    // A set mask bit means skip: lane 0 is clear and gets its support point, while lane 2 is set
    // and stays zero.
    EXPECT_EQ(support.lane(0), Eigen::Vector3f::Constant(0.5f));
    EXPECT_EQ(support.lane(2), Eigen::Vector3f::Zero());
    EXPECT_EQ(support.lane(3), Eigen::Vector3f::Zero());
    // The container is required even when the mask skips all four lanes.
    try {
        collision_tasks::MinkowskiSupportWide<ConvexHullWide>::support_point_local_masked(
            wide, lanes::Vec3x4{}, nullptr, lanes::Mask4::splat(true));
        FAIL() << "no container";
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "ConvexHullWide::support_point_local called without a container");
    }
}

TEST(ConvexHullQueries, TheStoreAnswersThroughTheShapeSetAndRefusesDistanceQueries) {
    const HullStore store = store_of({build(cube_mesh())});
    const shapes::ShapeSetTrait& set = store.container.set(shapes::CONVEX_HULL_KIND);
    const std::uint64_t id = store.ids[0];
    EXPECT_NEAR(set.compute_volume(id), 1.0f, 1e-6f);
    EXPECT_TRUE(set.compute_aabb(id).max.isApprox(Eigen::Vector3f::Constant(0.51f)));
    EXPECT_NEAR(set.raycast(id, Ray{{0, 0, -2}, Eigen::Vector3f::UnitZ(), 5.0f, 1})->distance, 1.5f, 1e-6f);
    // An error the caller can report, not a broken invariant.
    EXPECT_THROW(set.signed_distance_to_point(id, Eigen::Vector3f::Zero()), shapes::UnsupportedShapeQuery);
}

TEST(ConvexHullQueries, ContainmentIsThePlaneGroupTest) {
    // The unit cube (faces at ±0.5) in a real shape set, and a hull without faces.
    const HullStore store = store_of({build(cube_mesh())});
    const shapes::ShapeSetTrait& set = store.container.set(shapes::CONVEX_HULL_KIND);
    const std::uint64_t id = store.ids[0];
    // Three answers are possible: true when deeper inside than this, false when at least this far
    // outside, and no value in between. For example, 0.625 is exactly 0.125 outside and gives
    // false, while 0.5625 is only 0.0625 outside and gives no value.
    const float t = 0.125f;  // exact in binary, so the boundary case is exact
    struct Case {
        const char* name;
        Eigen::Vector3f point;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {"centre", Eigen::Vector3f::Zero(), true},
        {"inside, more than the threshold from every face", {0.3f, -0.2f, 0.1f}, true},
        {"exactly the threshold outside", {0.0f, 0.0f, -0.625f}, false},
        {"far outside", {0.2f, 3.0f, 0.0f}, false},
        {"on the surface", {0.5f, 0.1f, 0.0f}, std::nullopt},
        {"under the threshold outside", {0.0f, 0.5625f, 0.0f}, std::nullopt},
        {"under the threshold inside", {-0.4375f, 0.0f, 0.0f}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(set.contains_point_with_threshold(id, c.point, t), c.expected) << c.name;
    // A hull without faces has no plane that could reject a point, so even a distant one counts as
    // contained.
    EXPECT_EQ(shapes::convex_hull::ConvexHull{}.contains_point_with_threshold({9.0f, 9.0f, 9.0f}, t), true);
}

}  // namespace
}  // namespace phys_collision::testing
