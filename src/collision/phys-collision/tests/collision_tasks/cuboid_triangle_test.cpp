/*
 * Runs a cuboid against a single triangle through two testers, one for plain triangles and one for
 * terrain facets, and compares normals, contact points, depths and feature ids. A record describes
 * one pair, the group runner returns one outcome per record, and contacts are sorted by id before
 * most comparisons. The two testers agree on ordinary resting contact and differ when the cuboid
 * is above the facet, sunk to its centre or behind it.
 */
#include "phys_collision/collision_tasks/cuboid_triangle_tester.hpp"

#include "support.hpp"
#include "triangle_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace phys_collision::collision_tasks {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;
using testing::LaneOutcome;
using Record = StandardPair<shape::Cuboid, shape::HFieldTriangle>;

// Half extents of 1 put the faces at -1 and 1, so a triangle at z = -0.9 is 0.1 deep in the bottom
// face.
const shape::Cuboid cube{Vector3f::Ones()};

// In the plane z = `at` of the cuboid's frame; front +z unless turned over.
shape::HFieldTriangle plane_triangle(float at, Vector3f a, Vector3f b, Vector3f c) {
    shape::HFieldTriangle t;
    t.a = a + Vector3f(0, 0, at);
    t.b = b + Vector3f(0, 0, at);
    t.c = c + Vector3f(0, 0, at);
    return t;
}
// The front side is the one from which a, b, c run clockwise; swapping b and c, as the next helper
// does, turns it to -z. The size keeps all four cube corners well inside the edges.
shape::HFieldTriangle large(float at) { return plane_triangle(at, {-10, -10, 0}, {-10, 30, 0}, {30, -10, 0}); }
shape::HFieldTriangle turned_over(float at) { return plane_triangle(at, {-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}); }

// The cuboid at the triangle owner's position offset by `lift` along z.
Record record(const shape::HFieldTriangle& t, float lift = 0.0f, float margin = 0.0f) {
    // The offset runs from the cuboid to the triangle's owner, so a lift is negated: lift 0.02
    // puts a triangle at z = 0 at -0.02 in the cuboid's frame.
    return Record::make(cube, t, Quaternionf::Identity(), Quaternionf::Identity(),
                        PairCommon{NONE_PAIR_KEY, Vector3f(0, 0, -lift), margin}, false);
}

template <class Triangle>
LaneOutcome run(const Record& r) {
    // The record type is the same for both testers; only the wide triangle type chooses between
    // plain and terrain behaviour.
    return testing::run_group<ShapeWideTester<CuboidWide, Triangle>, Triangle>(std::vector{r})[0];
}

// The bottom face's four corners projected onto the triangle's plane, measured from the cuboid's
// centre. The ids are those of an unrotated cuboid.
LaneOutcome corners(float z, float depth, float lift = 0.0f) {
    const Vector3f n = Vector3f::UnitZ();
    return {n,
            {{{-1, -1, z - lift}, depth, 0}, {{-1, 1, z - lift}, depth, 1},
             {{1, -1, z - lift}, depth, 8}, {{1, 1, z - lift}, depth, 9}}};
}

// Contacts compared as a set: the reduction's order is its own business.
void expect_same_contacts(LaneOutcome got, LaneOutcome want) {
    // Sorting by id gives a definite order only while ids are unique within an outcome.
    const auto by_id = [](const testing::LaneContact& x, const testing::LaneContact& y) { return x.id < y.id; };
    std::sort(got.contacts.begin(), got.contacts.end(), by_id);
    std::sort(want.contacts.begin(), want.contacts.end(), by_id);
    testing::expect_outcome(got, want);
}

struct CuboidCase {
    std::string name;
    Record record;
    LaneOutcome plain, terrain;
};

TEST(CuboidTriangle, PlainAndTerrainVariants) {
    const Vector3f n = Vector3f::UnitZ();
    // A push-out is one contact with id 256, as deep as the cuboid's half extent along the normal
    // and placed twice that far behind the centre: depth 1 at z = -2 for this cube. At a lift of
    // 0.02 the facet still gives corners of depth 1 - 0.02 = 0.98; at 0.005 it gives the push-out
    // instead.
    const std::vector<CuboidCase> cases = {
        {"bottom face 0.1 into a large triangle", record(large(-0.9f)), corners(-0.9f, 0.1f),
         corners(-0.9f, 0.1f)},
        {"small triangle over the bottom face", record(plane_triangle(-0.95f, {-0.2f, -0.2f, 0}, {-0.2f, 0.3f, 0},
                                                                      {0.3f, -0.2f, 0})),
         {n, {{{-0.2f, 0.3f, -0.95f}, 0.05f, 4}, {{0.3f, -0.2f, -0.95f}, 0.05f, 5}, {{-0.2f, -0.2f, -0.95f}, 0.05f, 6}}},
         {n, {{{-0.2f, 0.3f, -0.95f}, 0.05f, 4}, {{0.3f, -0.2f, -0.95f}, 0.05f, 5}, {{-0.2f, -0.2f, -0.95f}, 0.05f, 6}}}},
        // A facet never reaches a cuboid whose lowest point lies above it, whatever the margin.
        {"0.2 below the face within the margin", record(large(-1.2f), 0.0f, 0.5f), corners(-1.2f, -0.2f), {n, {}}},
        {"centre 0.02 above a facet", record(large(0.0f), 0.02f), corners(0.0f, 0.98f, 0.02f),
         corners(0.0f, 0.98f, 0.02f)},
        {"centre 0.005 above a facet", record(large(0.0f), 0.005f), corners(0.0f, 0.995f, 0.005f),
         {n, {{{0, 0, -2}, 1.0f, 256}}}},
        // One-sided: nothing from a plain triangle, the push-out from a facet.
        {"behind the triangle", record(turned_over(-0.9f)), {n, {}}, {-n, {{{0, 0, 2}, 1.0f, 256}}}},
        {"centre below a facet, outside its prism", record(plane_triangle(0.5f, {5, 5, 0}, {5, 6, 0}, {6, 5, 0})),
         {n, {}}, {n, {}}},
    };
    for (const CuboidCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("plain");
            expect_same_contacts(run<TriangleWide>(c.record), c.plain);
        }
        {
            SCOPED_TRACE("terrain");
            expect_same_contacts(run<HFieldTriangleWide>(c.record), c.terrain);
        }
    }
}

TEST(CuboidTriangle, NoTwoContactsShareAFeatureId) {
    // The quarter turns bring other cuboid faces down onto the triangle while the cube's outline
    // stays the same, so four contacts are due each time.
    for (const Quaternionf& q : std::vector<Quaternionf>{Quaternionf::Identity(), testing::rotation(90.0f, Vector3f::UnitX()),
                                 testing::rotation(90.0f, Vector3f::UnitY())}) {
        Record r = record(large(-0.9f));
        r.orientation_a_data = q;
        const LaneOutcome got = run<HFieldTriangleWide>(r);
        ASSERT_EQ(got.contacts.size(), 4u);
        std::set<std::uint32_t> ids;
        for (const auto& c : got.contacts) ids.insert(c.id);
        EXPECT_EQ(ids.size(), 4u);
    }
}

// A sunk cuboid too thin to reach below the facet still gets its push-out,
// whether or not another lane of its group is accepted.
TEST(CuboidTriangle, SunkLaneGetsItsPushOutAloneOrInAGroup) {
    // The centre is 0.008 above the facet and the half height 0.001, so even the lowest point is
    // 0.007 clear of it.
    Record thin = record(large(0.0f), 0.008f);
    thin.shape_a_data = shape::Cuboid{Vector3f(1, 1, 0.001f)};
    const LaneOutcome want{Vector3f::UnitZ(), {{{0, 0, -0.002f}, 0.001f, 256}}};
    using Tester = ShapeWideTester<CuboidWide, HFieldTriangleWide>;
    testing::expect_outcome(testing::run_group<Tester, HFieldTriangleWide>(std::vector{thin})[0], want);
    // The second record is an ordinary resting contact, so the group has an accepted lane beside
    // the thin one; outcomes come back in record order.
    const auto grouped = testing::run_group<Tester, HFieldTriangleWide>(std::vector{thin, record(large(-0.9f))});
    testing::expect_outcome(grouped[0], want);
    EXPECT_EQ(grouped[1].contacts.size(), 4u);
}

}  // namespace
}  // namespace phys_collision::collision_tasks
