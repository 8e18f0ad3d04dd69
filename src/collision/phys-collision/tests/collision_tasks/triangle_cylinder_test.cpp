/*
 * Checks the contacts between a triangle and a cylinder, through the plain tester and through the
 * terrain tester. Small helpers build a record in the pair frame, `run` sends it through as a
 * group of one, and the outcome is compared with values worked out for that pose. Further tests
 * put records into larger groups and expect the same lane results. Offsets and contact positions
 * are relative to the triangle's origin.
 */
#include "phys_collision/collision_tasks/triangle_cylinder_tester.hpp"

#include "support.hpp"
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
using Record = StandardPair<shape::HFieldTriangle, shape::Cylinder>;

shape::HFieldTriangle triangle(Vector3f a, Vector3f b, Vector3f c) {
    shape::HFieldTriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    return t;
}
// With this winding (b - a) × (c - a) points along -y, so the front is the side that the cross
// product points away from. `down_facing` swaps b and c, which turns the front over and leaves the
// plane where it is.
shape::HFieldTriangle up_facing(float y) { return triangle({-10, y, -10}, {30, y, -10}, {-10, y, 30}); }
shape::HFieldTriangle down_facing(float y) { return triangle({-10, y, -10}, {-10, y, 30}, {30, y, -10}); }

// Takes the cylinder's own +y axis to world +x, so a lying cylinder reaches one half height either
// side of its centre in x.
const Quaternionf lying = testing::rotation(-90.0f, Vector3f::UnitZ());

// The cylinder has half height 1 and radius 0.5. At zero offset its lower cap is at y = -1, so a
// face at y = -0.9 is 0.1 deep.
Record record(const shape::HFieldTriangle& t, Vector3f offset = Vector3f::Zero(),
              Quaternionf orientation = Quaternionf::Identity()) {
    return Record::make(t, shape::Cylinder{1.0f, 0.5f}, Quaternionf::Identity(), orientation,
                        PairCommon{NONE_PAIR_KEY, offset, 0.02f}, false);
}

template <class Triangle>
LaneOutcome run(const Record& r) {
    return testing::run_group<ShapeWideTester<Triangle, CylinderWide>, Triangle>(std::vector{r})[0];
}

// Both outcomes are taken by value because they are sorted here. The comparison goes index by
// index, so sorting by id makes the slot order irrelevant; that needs distinct ids within an
// outcome.
void expect_same_contacts(LaneOutcome got, LaneOutcome want) {
    const auto by_id = [](const testing::LaneContact& x, const testing::LaneContact& y) { return x.id < y.id; };
    std::sort(got.contacts.begin(), got.contacts.end(), by_id);
    std::sort(want.contacts.begin(), want.contacts.end(), by_id);
    // The search converges to a millionth of the cylinder's size; the reference values have five digits.
    testing::expect_outcome(got, want, 1e-4f);
}

struct CylinderCase {
    std::string name;
    Record record;
    LaneOutcome plain, terrain;
};

TEST(TriangleCylinder, PlainAndTerrainVariants) {
    const Vector3f down(0, -1, 0);
    const LaneOutcome cap_on_floor{down,
                                   {{{0.5f, -0.9f, 0}, 0.1f, 8},
                                    {{-0.5f, -0.9f, 0}, 0.1f, 9},
                                    {{0, -0.9f, 0.5f}, 0.1f, 10},
                                    {{0, -0.9f, -0.5f}, 0.1f, 11}}};
    const LaneOutcome cap_on_ceiling{-down,
                                     {{{0.5f, 0.9f, 0}, 0.1f, 8},
                                      {{-0.5f, 0.9f, 0}, 0.1f, 9},
                                      {{0, 0.9f, 0.5f}, 0.1f, 10},
                                      {{0, 0.9f, -0.5f}, 0.1f, 11}}};
    // The triangle's corner sits under the cap's centre and covers a quarter of the disc, so the
    // contacts are that corner and the two points where its edges leave the rim, 0.5 away.
    const LaneOutcome corner{down,
                             {{{0, -0.9f, 0.5f}, 0.1f, 2}, {{0.5f, -0.9f, 0}, 0.1f, 4}, {{0, -0.9f, 0}, 0.1f, 6}}};
    const LaneOutcome on_its_side{down, {{{0, 0, 1}, 0.1f, 0}, {{2, 0, 1}, 0.1f, 1}}};
    // One edge lies on the x axis and the rest of the triangle is at negative z, so a cylinder at
    // positive z meets the edge from outside.
    const shape::HFieldTriangle along_x = triangle({-10, 0, 0}, {0, 0, -10}, {10, 0, 0});
    // The lying axis is sqrt(0.05² + 0.4²) = 0.40311 from the edge, which leaves 0.5 - 0.40311 =
    // 0.09689 of depth.
    const LaneOutcome along_edge{Vector3f(0, -0.12342f, -0.99235f).normalized(),
                                 {{{1, 0, 0}, 0.09689f, 0}, {{-1, 0, 0}, 0.09689f, 1}}};
    // Where an outcome has no contacts its normal is a filler, as the comparison stops before
    // reading it.
    const std::vector<CylinderCase> cases = {
        {"standing on the face", record(up_facing(-0.9f)), cap_on_floor, cap_on_floor},
        {"under a down-facing face", record(down_facing(0.9f)), cap_on_ceiling, cap_on_ceiling},
        {"a corner under the cap", record(triangle({0, -0.9f, 0}, {10, -0.9f, 0}, {0, -0.9f, 10})), corner, corner},
        {"lying on its side", record(up_facing(0.0f), {1, 0.4f, 1}, lying), on_its_side, on_its_side},
        {"lying along an edge", record(along_x, {0, 0.05f, 0.4f}, lying), along_edge, along_edge},
        {"side touching an edge", record(along_x, {0.3f, 0.9f, 0.45f}), {down, {}},
         {Vector3f(0, 0, -1), {{{0.3f, 0, 0}, 0.05f, 0}}}},
        // Behind the face inside its prism: nothing from a plain triangle, the
        // push-out from a facet, as deep as its point lies from the centre.
        {"lying behind the face", record(down_facing(0.0f), {1, 0.4f, 1}, lying), {down, {}},
         {-down, {{{1, 0.9f, 1}, 0.5f, 0x100}}}},
        {"centre 0.005 above the face",
         record(up_facing(-0.005f)),
         {down,
          {{{0.5f, -0.005f, 0}, 0.995f, 8},
           {{-0.5f, -0.005f, 0}, 0.995f, 9},
           {{0, -0.005f, 0.5f}, 0.995f, 10},
           {{0, -0.005f, -0.5f}, 0.995f, 11}}},
         {down, {{{0, -1, 0}, 1.0f, 0x100}}}},
        {"a facet above, beside the centre", record(triangle({5, 1.5f, 5}, {6, 1.5f, 5}, {5, 1.5f, 6})), {down, {}},
         {down, {}}},
        {"a degenerate triangle", record(triangle({0, -0.9f, 0}, {0, -0.9f, 0}, {0, -0.9f, 0})), {down, {}},
         {down, {}}},
    };
    for (const CylinderCase& c : cases) {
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

// The lane's result is its own whatever shares its group.
// A cylinder too thin to reach the facet below its centre, sunk within
// 0.01: its push-out stands alone or in a group.
TEST(TriangleCylinder, SunkThinLaneGetsItsPushOutAloneOrInAGroup) {
    Record thin = record(up_facing(-0.008f));
    // The centre is 0.008 above the facet but the lower cap is only 0.002 below the centre, so
    // 0.006 of air remains, with no margin to bridge it. The expected depth is therefore the half
    // height, 0.002, and not an overlap with the facet.
    thin.shape_b_data = shape::Cylinder{0.002f, 0.5f};
    thin.margin = 0.0f;
    using Tester = ShapeWideTester<HFieldTriangleWide, CylinderWide>;
    const LaneOutcome want{Vector3f(0, -1, 0), {{{0, -0.002f, 0}, 0.002f, 0x100}}};
    testing::expect_outcome(testing::run_group<Tester, HFieldTriangleWide>(std::vector{thin})[0], want);
    // The second lane is an ordinary standing cylinder with four contacts, so the two lanes need
    // different results from one call.
    const auto grouped = testing::run_group<Tester, HFieldTriangleWide>(std::vector{thin, record(up_facing(-0.9f))});
    testing::expect_outcome(grouped[0], want);
    EXPECT_EQ(grouped[1].contacts.size(), 4u);
}

TEST(TriangleCylinder, LanesDoNotDependOnTheirGroup) {
    const shape::HFieldTriangle along_x = triangle({-10, 0, 0}, {0, 0, -10}, {10, 0, 0});
    const Record edge = record(along_x, {0, 0.05f, 0.4f}, lying);
    const Record sunk = record(up_facing(-0.005f));
    using Tester = ShapeWideTester<HFieldTriangleWide, CylinderWide>;
    // The two records hold lanes 0 and 1 here and lanes 1 and 3 in the mixed group, so both their
    // position and their neighbours change. The comparison is by slot order too, with no sorting.
    const auto alone = testing::run_group<Tester, HFieldTriangleWide>(std::vector{edge, sunk});
    const auto mixed = testing::run_group<Tester, HFieldTriangleWide>(
        std::vector{record(up_facing(0.0f), {1, 0.4f, 1}, lying), edge, record(up_facing(-0.9f)), sunk});
    testing::expect_outcome(mixed[1], alone[0]);
    testing::expect_outcome(mixed[3], alone[1]);
}

}  // namespace
}  // namespace phys_collision::collision_tasks
