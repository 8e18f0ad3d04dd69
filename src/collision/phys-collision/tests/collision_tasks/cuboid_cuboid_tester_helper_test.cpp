/*
 * Checks how face-contact candidates are gathered and cut down to four, and how a small table
 * picks tangent axes for a cuboid face. Candidates are added lane by lane, counted and bounded,
 * then reduced in place, so the picks are read back from the first four entries, each with a flag
 * per lane. Each candidate carries its input index as feature id, which tells the picks apart once
 * they have moved.
 */
#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace phys_collision::collision_tasks::cuboid_cuboid_tester_helper::structure {
namespace {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;

struct Point {
    float x, y, depth;
};

struct ReduceCase {
    const char* name;
    std::vector<Point> points;
    float threshold;
    // Entry index of each chosen slot, or -1 for a slot left unflagged.
    std::array<int, 4> chosen;
};

// Candidates in lane 0 only; depths given directly, scale 1.
TEST(Candidates, ReductionKeepsTheDeepestThenTheWidestSpread) {
    // In the last case the first two picks span 4 along x, so a candidate's doubled area is 4
    // times its height. Entry 3 scores 4 * 3 = 12, a fifth of which is 2.4 for its negative depth,
    // and loses to entry 4 with 4 * 0.9 = 3.6. Entry 2, on the other side, takes the last slot.
    const std::vector<ReduceCase> cases{
        {"equal corners: the biased deepest, its opposite, then either side",
         {{-1, -1, 0.1f}, {1, -1, 0.1f}, {1, 1, 0.1f}, {-1, 1, 0.1f}}, -0.01f, {0, 2, 3, 1}},
        {"all at one point", {{0.5f, 0.5f, 0.1f}, {0.5f, 0.5f, 0.1f}}, -0.01f, {0, -1, -1, -1}},
        {"collinear: no triangle", {{0, 0, 0.2f}, {1, 0, 0.1f}, {2, 0, 0.1f}}, -0.01f, {0, 2, -1, -1}},
        {"depth exactly the threshold is never chosen", {{0, 0, -0.01f}, {1, 0, -0.0099f}}, -0.01f, {1, -1, -1, -1}},
        {"a shallow candidate's area counts a fifth",
         {{0, 0, 0.3f}, {4, 0, 0.2f}, {2, -1, 0.1f}, {2, 3, -0.005f}, {2, 0.9f, 0.1f}}, -0.01f, {0, 1, 4, 2}},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Candidates<8> list;
        for (std::size_t k = 0; k < c.points.size(); ++k) {
            list.add({F32x4::splat(c.points[k].x), F32x4::splat(c.points[k].y), F32x4(),
                      U32x4::splat(static_cast<std::uint32_t>(k))},
                     Mask4::from_lanes(true, false, false, false), 1);
            // Lane 0 gains one entry per add, so the k-th candidate sits at entry k. Depths must
            // be in place before the bound and the reduction compare them with the threshold.
            list.entries[k].depth = F32x4::splat(c.points[k].depth);
        }
        const auto counts = list.used_counts(1);
        const std::size_t bound = list.loop_bound(counts, c.points.size(), F32x4::splat(c.threshold));
        std::array<Mask4, 4> flags;
        list.reduce_by_make_max_area(F32x4::splat(c.threshold), F32x4::splat(1.0f), flags, bound, counts);
        for (std::size_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(flags[slot].lane(0), c.chosen[slot] >= 0) << "slot " << slot;
            // An unflagged slot may hold leftovers, so its id is not compared.
            if (c.chosen[slot] >= 0) {
                EXPECT_EQ(list.entries[slot].feature_id.lane(0), static_cast<std::uint32_t>(c.chosen[slot]))
                    << "slot " << slot;
            }
            // Depths were splatted into every lane, but nothing was added to lanes 1 to 3, so they
            // must stay unflagged.
            for (int lane = 1; lane < 4; ++lane) EXPECT_FALSE(flags[slot].lane(lane));
        }
    }
}

TEST(Candidates, AddFillsOnlyTheMaskedLanesAndStopsAtCapacity) {
    Candidates<2> list;
    const Candidate c{F32x4::splat(1), F32x4::splat(2), F32x4(), U32x4::splat(7)};
    list.add(c, Mask4::from_lanes(false, false, true, false), 4);
    EXPECT_EQ(list.counts, (std::array<std::uint32_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(list.entries[0].feature_id.lane(2), 7u);
    EXPECT_EQ(list.entries[0].feature_id.lane(1), 0u);
    list.add(c, Mask4::from_lanes(false, false, true, false), 4);
    // Lane 2 already holds both entries; a third add must panic instead of writing past the array.
    EXPECT_THROW(list.add(c, Mask4::from_lanes(false, false, true, false), 4), vorrik_utils::Panic);
}

TEST(CuboidFaceInitConfig, TangentsFollowTheTable) {
    // The expected values read the table as axis pairs for the x, y and z faces: (2, 1), (0, 2),
    // (1, 0).
    const CuboidFaceInitConfig table{{2, 1, 0, 2, 1, 0}};
    const lanes::Mat3x4 frame{lanes::Vec3x4::splat(Eigen::Vector3f::UnitX()), lanes::Vec3x4::splat(Eigen::Vector3f::UnitY()),
                              lanes::Vec3x4::splat(Eigen::Vector3f::UnitZ())};
    const auto x_face = table.get_x_y_tangent(frame, Mask4::splat(true), Mask4());
    EXPECT_EQ(x_face.x.lane(0), Eigen::Vector3f::UnitZ());
    EXPECT_EQ(x_face.y.lane(0), Eigen::Vector3f::UnitY());
    const auto z_face = table.get_x_y_tangent(frame, Mask4(), Mask4());
    EXPECT_EQ(z_face.x.lane(0), Eigen::Vector3f::UnitY());
    EXPECT_EQ(z_face.y.lane(0), Eigen::Vector3f::UnitX());
    // Distinct half sizes reveal the axis order: the y face gives tangents 0 and 2, then its
    // normal axis 1, hence 1, 3, 2.
    const auto spans = table.get_half_span_xyz(lanes::Vec3x4::splat(Eigen::Vector3f(1, 2, 3)), Mask4(), Mask4::splat(true));
    EXPECT_EQ(spans[0].lane(0), 1.0f);
    EXPECT_EQ(spans[1].lane(0), 3.0f);
    EXPECT_EQ(spans[2].lane(0), 2.0f);
}

}  // namespace
}  // namespace phys_collision::collision_tasks::cuboid_cuboid_tester_helper::structure
