#include "phys_collision/collision_tasks/triangle_convex_hull_tester.hpp"

#include "../shapes/convex_hull/meshes.hpp"
#include "triangle_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace phys_collision::collision_tasks {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;
using testing::LaneOutcome;
using Record = StandardPair<shape::HFieldTriangle, shape::ConvexHull>;

shape::HFieldTriangle up_facing() {
    shape::HFieldTriangle t;
    t.a = {-10, 0, -10};
    t.b = {10, 0, -10};
    t.c = {-10, 0, 10};
    return t;
}

struct HullCase {
    std::string name;
    Vector3f offset;
    std::size_t plain, terrain;  // contact counts
    std::vector<Vector3f> allowed;
    float depth;
    std::uint32_t terrain_id;  // 0 when ids are not checked
};

template <class Triangle>
LaneOutcome run(const testing::HullStore& store, const Vector3f& offset, float margin = 0.05f) {
    const Record r = Record::make(up_facing(), shape::ConvexHull{store.ids[0]}, Quaternionf::Identity(),
                                  Quaternionf::Identity(), PairCommon{NONE_PAIR_KEY, offset, margin}, false);
    const PairWide<Record> pair = PairWide<Record>::write_wide(std::span(&r, 1));
    Triangle triangle;
    static_cast<TriangleWide&>(triangle) = pair.shape_a;
    Convex4ContactManifoldWide out;
    ShapeWideTester<Triangle, ConvexHullWide>::test(
        triangle, pair.shape_b,
        PairWideView{pair.margin, 1, &store.container, pair.offset, pair.rotation_a, pair.rotation_b}, out);
    LaneOutcome o{out.normal.lane(0), {}};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (out.flags[slot].lane(0)) {
            o.contacts.push_back({out.offsets[slot].lane(0), out.depths[slot].lane(0), out.feature_ids[slot].lane(0)});
        }
    }
    return o;
}

// Every contact at one of `allowed`, `count` of them, all of depth `depth`.
void expect_points(const LaneOutcome& got, std::size_t count, const std::vector<Vector3f>& allowed, float depth,
                   std::uint32_t id) {
    ASSERT_EQ(got.contacts.size(), count);
    if (count == 0) return;
    EXPECT_NEAR((got.normal - Vector3f(0, -1, 0)).norm(), 0.0f, 1e-5f);
    for (const auto& contact : got.contacts) {
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const Vector3f& p) {
            return (contact.position - p).norm() < 1e-5f;
        });
        EXPECT_TRUE(known) << contact.position.transpose();
        EXPECT_NEAR(contact.depth, depth, 1e-5f);
        if (id != 0) {
            EXPECT_EQ(contact.id, id);
        }
    }
}

// The cube's faces are the triangles of its mesh: the face turned to the
// floor has three of the bottom corners.
TEST(TriangleConvexHull, CubeHullOnAndInAFacet) {
    const testing::HullStore store = testing::store_of({testing::build(testing::cube_mesh(2.0f))});
    const std::vector<Vector3f> corners = {{-4, 0, -4}, {-4, 0, -2}, {-2, 0, -4}, {-2, 0, -2}};
    const std::vector<HullCase> cases = {
        {"0.1 into the face", {-3, 0.9f, -3}, 3, 3, corners, 0.1f, 0},
        {"centre behind the face", {-3, -0.5f, -3}, 0, 1, {{-3, -1.5f, -3}}, 1.0f, 256},
    };
    for (const HullCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(run<TriangleWide>(store, c.offset), c.plain, c.allowed, c.depth, 0);
        expect_points(run<HFieldTriangleWide>(store, c.offset), c.terrain, c.allowed, c.depth, c.terrain_id);
    }
    // Just above the facet's plane beside the facet: nothing from the facet.
    EXPECT_TRUE(run<HFieldTriangleWide>(store, {0.5f, 0.005f, 0.5f}).contacts.empty());
}

// A hull too thin to reach the facet below its origin, sunk within 0.01,
// still gets its push-out.
TEST(TriangleConvexHull, SunkThinHullGetsItsPushOut) {
    const testing::HullStore store = testing::store_of({testing::build(testing::box_mesh({1, 0.001f, 1}))});
    const LaneOutcome got = run<HFieldTriangleWide>(store, {-3, 0.008f, -3}, 0.0f);
    expect_points(got, 1, {{-3, 0.007f, -3}}, 0.001f, 256);
}

}  // namespace
}  // namespace phys_collision::collision_tasks
