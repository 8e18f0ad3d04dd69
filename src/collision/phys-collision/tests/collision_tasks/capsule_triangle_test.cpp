/*
 * Runs the wide capsule-triangle tester on capsules placed by hand over one large facet and
 * compares the normal and contacts with expected values. The tests describe a lane, run turns
 * lanes into pair records and passes them through the tester as a group, and the outcomes come
 * back in lane order. The plain and the height-field triangle types share the same lanes, since
 * they differ only when the capsule is sunk into the surface.
 */
#include "phys_collision/collision_tasks/capsule_triangle_tester.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"

#include "support.hpp"
#include "triangle_lanes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phys_collision::collision_tasks {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;

// Front +y, reaching far around the origin.
shape::HFieldTriangle large_facet() {
    // The corners are ordered so that (b - a) x (c - a) points to -y, opposite to the front. The
    // facet covers x and z from -10 up to the line x + z = 20.
    shape::HFieldTriangle t;
    t.a = {-10, 0, -10};
    t.b = {30, 0, -10};
    t.c = {-10, 0, 30};
    return t;
}

const Quaternionf lying = testing::rotation(-90.0f, Vector3f::UnitZ());  // axis along +x

struct Lane {
    shape::Capsule capsule;
    Quaternionf orientation;
    Vector3f centre;  // in the facet's frame
    shape::HFieldTriangle triangle = large_facet();
};

using testing::LaneOutcome;
using Outcome = LaneOutcome;

template <class Triangle>
std::vector<Outcome> run(const std::vector<Lane>& lanes, float margin = 0.0f) {
    using Record = StandardPair<shape::Capsule, shape::HFieldTriangle>;
    std::vector<Record> records;
    for (const Lane& l : lanes) {
        // The triangle sits at the origin, so the offset from capsule to triangle is the negated
        // centre. Contact points are expected relative to the capsule centre.
        records.push_back(Record::make(l.capsule, l.triangle, l.orientation, Quaternionf::Identity(),
                                       PairCommon{NONE_PAIR_KEY, -l.centre, margin}, false));
    }
    return testing::run_group<ShapeWideTester<CapsuleWide, Triangle>, Triangle>(records);
}

void expect(const Outcome& got, const Outcome& want) { testing::expect_outcome(got, want); }

// Holds separate expectations for the two triangle types, because a nearly sunk capsule gets
// different contacts from each.
struct CapsuleCase {
    std::string name;
    Lane lane;
    Outcome plain, terrain;
};

TEST(CapsuleTriangle, PlainAndTerrainVariants) {
    const Vector3f up = Vector3f::UnitY();
    const shape::Capsule capsule{0.5f, 0.25f};
    // Depth is the radius less the height of the axis end above the face: lying at 0.1 gives 0.25
    // - 0.1 = 0.15 at both ends, and standing at 0.6 puts the lower end at 0.6 - 0.5 = 0.1, again
    // 0.15. At 0.005 the plain type still gives two contacts of 0.245, while terrain replaces them
    // with one push-out as deep as the radius.
    const std::vector<CapsuleCase> cases = {
        {"lying flat 0.1 above the face", {capsule, lying, {1, 0.1f, 1}},
         {up, {{{-0.5f, -0.1f, 0}, 0.15f, 0x8000}, {{0.5f, -0.1f, 0}, 0.15f, 1}}},
         {up, {{{-0.5f, -0.1f, 0}, 0.15f, 0x8000}, {{0.5f, -0.1f, 0}, 0.15f, 1}}}},
        {"standing on the face", {capsule, Quaternionf::Identity(), {1, 0.6f, 1}},
         {up, {{{0, -0.6f, 0}, 0.15f, 0x8000}}},
         {up, {{{0, -0.6f, 0}, 0.15f, 0x8000}}}},
        {"lying flat 0.005 above the face", {capsule, lying, {1, 0.005f, 1}},
         {up, {{{-0.5f, -0.005f, 0}, 0.245f, 0x8000}, {{0.5f, -0.005f, 0}, 0.245f, 1}}},
         {up, {{{0, -0.5f, 0}, 0.25f, 0x100}}}},
        {"centre below the plane outside the facet", {capsule, lying, {-20, -0.1f, -20}},
         {up, {}},
         {up, {}}},
    };
    for (const CapsuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("plain");
            expect(run<TriangleWide>({c.lane})[0], c.plain);
        }
        {
            SCOPED_TRACE("terrain");
            expect(run<HFieldTriangleWide>({c.lane})[0], c.terrain);
        }
    }
}

// A sunk capsule too thin to pass the face test still gets its push-out,
// whether or not another lane of its group is accepted.
TEST(CapsuleTriangle, SunkLaneGetsItsPushOutAloneOrInAGroup) {
    const Lane thin{{0.001f, 0.001f}, lying, {1, 0.005f, 1}};
    const Lane resting{{0.5f, 0.25f}, lying, {1, 0.1f, 1}};
    // The push-out has the radius as its depth and lies two radii below the centre: 0.001 and
    // 0.002 here, 0.25 and 0.5 for the larger capsule in the table above.
    const Outcome want{Vector3f::UnitY(), {{{0, -0.002f, 0}, 0.001f, 0x100}}};
    expect(run<HFieldTriangleWide>({thin})[0], want);
    const auto grouped = run<HFieldTriangleWide>({thin, resting});
    expect(grouped[0], want);
    // The neighbour keeps its own two contacts, so the push-out of one lane does not spill into
    // another.
    EXPECT_EQ(grouped[1].contacts.size(), 2u);
}

TEST(CapsuleTriangle, ZeroAreaTriangleGivesNoContact) {
    Lane lane{{0.5f, 0.25f}, lying, {0, 0.1f, 0}};
    // With two corners equal the cross product of the edges is zero and the triangle has no normal
    // to push along.
    lane.triangle.b = lane.triangle.a;
    EXPECT_TRUE(run<TriangleWide>({lane})[0].contacts.empty());
    EXPECT_TRUE(run<HFieldTriangleWide>({lane})[0].contacts.empty());
}

}  // namespace
}  // namespace phys_collision::collision_tasks
