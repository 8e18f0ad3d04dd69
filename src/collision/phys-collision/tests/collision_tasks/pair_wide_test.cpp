/*
 * Packs scalar pair records into four-lane groups and checks that lanes without a record hold
 * neutral values. Five records make one full group and one with a single pair, whose other three
 * lanes must not carry anything over from the records.
 */
#include "phys_collision/collision_tasks/pair_wide.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace phys_collision::collision_tasks {
namespace {

TEST(PairWide, UnfilledLanesHoldTheNeutralDefaults) {
    using Record = StandardPair<shape::Capsule, shape::Triangle>;
    std::vector<Record> records(5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].shape_a_data = {1.0f + float(i), 0.5f};
        records[i].shape_b_data.a = Eigen::Vector3f(float(i), 2, 3);
        // A half turn about x, far from identity, so a rotation leaking into an unfilled lane
        // would be noticed.
        records[i].orientation_b_data = Eigen::Quaternionf(0, 1, 0, 0);
        records[i].key = i;
        records[i].offset = Eigen::Vector3f(1, 2, float(i));
        records[i].margin = 0.1f;
        records[i].flip = static_cast<std::uint8_t>(i % 2);
    }
    // A batch of five: one full group, then record 4 alone in lane 0.
    const auto full = PairWide<Record>::write_wide(std::span<const Record>(records).first(4));
    // Bit i belongs to lane i; the odd records 1 and 3 are flipped.
    EXPECT_EQ(full.flip.bitmask(), 0b1010);
    EXPECT_EQ(full.keys, (std::array<PairKey, 4>{0, 1, 2, 3}));
    const auto last = PairWide<Record>::write_wide(std::span<const Record>(records).subspan(4));
    EXPECT_EQ(last.pair_count, 1u);
    EXPECT_EQ(last.keys, (std::array<PairKey, 4>{4, NONE_PAIR_KEY, NONE_PAIR_KEY, NONE_PAIR_KEY}));
    // Record 4 has half height 1 + 4 = 5.
    EXPECT_EQ(last.shape_a.half_height.lane(0), 5.0f);
    EXPECT_EQ(last.offset.lane(0), Eigen::Vector3f(1, 2, 4));
    EXPECT_EQ(last.flip.bitmask(), 0);
    for (int lane = 1; lane < 4; ++lane) {
        EXPECT_EQ(last.shape_a.half_height.lane(lane), 0.0f);
        EXPECT_EQ(last.shape_a.radius.lane(lane), 0.0f);
        EXPECT_EQ(last.offset.lane(lane), Eigen::Vector3f::Zero());
        EXPECT_EQ(last.margin.lane(lane), 0.0f);
        EXPECT_TRUE(last.rotation_b.lane(lane).coeffs().isApprox(Eigen::Quaternionf::Identity().coeffs()));
        // The filler triangle has area, unlike an all-zero one, so its normal stays defined.
        EXPECT_EQ(last.shape_b.a.lane(lane), Eigen::Vector3f::UnitX());
        EXPECT_EQ(last.shape_b.b.lane(lane), Eigen::Vector3f::UnitY());
        EXPECT_EQ(last.shape_b.c.lane(lane), Eigen::Vector3f::UnitZ());
    }
}

}  // namespace
}  // namespace phys_collision::collision_tasks
