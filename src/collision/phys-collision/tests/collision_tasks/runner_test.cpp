/*
 * Checks that running pairs in batches changes nothing about their results. The worked examples
 * are run alone through run_one, and that result is the reference for the same pair with its
 * shapes swapped, for groups of several sizes run through run_pairs, and for a group with one NaN
 * pose in it. Reports are matched to inputs by user_value, which is the input's index in the
 * group. The last test calls the wide cuboid-plane tester directly to check its lane flags.
 */
#include "support.hpp"

#include "phys_collision/collision_tasks/cuboid_infinite_plane_tester.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace phys_collision::testing {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Stricter than ==: it tells 0 from −0, and it accepts a NaN that has the same bit pattern.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// ASSERT_EQ leaves only this helper, not the calling test, but it does keep the loop from
// comparing slots beyond the shorter manifold.
void expect_identical(const ConvexContactManifold& got, const ConvexContactManifold& expected) {
    ASSERT_EQ(got.count, expected.count);
    // With no contacts, the normal and offset are not compared.
    if (got.count == 0) return;
    EXPECT_EQ(got.normal, expected.normal);
    EXPECT_EQ(got.offset, expected.offset);
    for (std::size_t i = 0; i < got.count; ++i) {
        EXPECT_EQ(got.contacts[i].offset, expected.contacts[i].offset);
        EXPECT_TRUE(same_bits(got.contacts[i].depth, expected.contacts[i].depth));
        EXPECT_EQ(got.contacts[i].feature_id, expected.contacts[i].feature_id);
    }
}

TEST(BatchRunner, SwappedPairOrderGivesTheFlippedManifold) {
    for (const Case& c : worked_examples()) {
        if (c.input.shape_a.index() == c.input.shape_b.index()) continue;  // same-kind pairs keep the caller's order
        SCOPED_TRACE(c.name);
        const ConvexContactManifold canonical = run_one(c.input, c.margin);
        const ConvexContactManifold flipped = run_one(swapped(c.input), c.margin);
        ASSERT_EQ(flipped.count, canonical.count);
        if (canonical.count == 0) continue;
        EXPECT_LT((flipped.normal + canonical.normal).norm(), 1e-6f);
        EXPECT_LT((flipped.offset + canonical.offset).norm(), 1e-6f);
        for (std::size_t i = 0; i < canonical.count; ++i) {
            const ContactPoint& a = canonical.contacts[i];
            // Moves the contact along the normal by the depth, from the first shape's surface to
            // the second's, then measures it from the second shape's centre. For the capsule lying
            // on the cuboid, (−0.5, −0.3, 0) goes up by 0.05 to y = −0.25, and minus the offset of
            // −0.75 that is 0.5, the cuboid's top face.
            const Eigen::Vector3f on_second = a.offset + canonical.normal * a.depth - canonical.offset;
            EXPECT_LT((flipped.contacts[i].offset - on_second).norm(), 1e-5f);
            // Depth and id must match exactly and in the same slot, so swapping may not reorder
            // the contacts.
            EXPECT_EQ(flipped.contacts[i].depth, a.depth);
            EXPECT_EQ(flipped.contacts[i].feature_id, a.feature_id);
        }
    }
}

// Cases of one batch, each run alone and then together in groups.
std::vector<const Case*> cases_named(std::string_view prefix) {
    std::vector<const Case*> out;
    for (const Case& c : worked_examples()) {
        // Stores pointers into the list of examples, so that list must outlive them. Matching is
        // by the start of the name, which makes the names' prefixes part of what these tests rely
        // on.
        if (c.name.starts_with(prefix)) out.push_back(&c);
    }
    return out;
}

TEST(BatchRunner, GroupsOfOneTwoThreeAndFiveReportEveryRecordInOrderAndNothingElse) {
    for (std::string_view family :
         {"sphere-cuboid", "cuboid-plane", "cylinder-plane", "capsule-plane", "sphere-sphere", "capsule-capsule",
          "capsule-cuboid", "cuboid-cuboid", "cuboid-cylinder", "cylinder-cylinder", "capsule-cylinder"}) {
        const auto cases = cases_named(family);
        // The wide types hold four lanes, so one, two and three leave lanes unused and five is one
        // more than four lanes can hold.
        for (std::size_t n : {1u, 2u, 3u, 5u}) {
            SCOPED_TRACE(std::string(family) + " x" + std::to_string(n));
            std::vector<PairInput> inputs;
            std::vector<float> margins;
            std::vector<ConvexContactManifold> alone;
            for (std::size_t i = 0; i < n; ++i) {
                // Wraps round when a family has fewer cases than the group needs. A prefix must
                // match at least one case, or the modulo divides by zero.
                const Case& c = *cases[i % cases.size()];
                inputs.push_back(c.input);
                margins.push_back(c.margin);
                alone.push_back(run_one(c.input, c.margin));
            }
            const auto together = run_pairs(inputs, margins);
            std::size_t next = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // A pair without contacts must not be reported, so next stays where it is while i
                // moves on. With "cuboid-cuboid apart" as input 2, for example, the report after
                // user value 1 carries 3.
                if (alone[i].count == 0) continue;
                ASSERT_LT(next, together.size());
                EXPECT_EQ(together[next].user_value, i);
                expect_identical(together[next].manifold, alone[i]);
                ++next;
            }
            // Catches surplus reports, such as one from an unused lane.
            EXPECT_EQ(next, together.size());
        }
    }
}

TEST(BatchRunner, ANanPoseInOneLaneLeavesTheOtherLanesUnchanged) {
    for (std::string_view family :
         {"sphere-cuboid", "cuboid-plane", "cylinder-plane", "ellipsoid-plane", "sphere-cylinder", "capsule-capsule",
          "capsule-cuboid", "cuboid-cuboid", "cuboid-cylinder", "cylinder-cylinder", "capsule-cylinder"}) {
        SCOPED_TRACE(family);
        const auto cases = cases_named(family);
        std::vector<PairInput> inputs;
        std::vector<float> margins;
        for (std::size_t i = 0; i < 4; ++i) {
            inputs.push_back(cases[i % cases.size()]->input);
            margins.push_back(cases[i % cases.size()]->margin);
        }
        PairInput poisoned = inputs[1];
        // Lane 1 gets NaN in both orientations and in the offset, while its shapes and margin stay
        // usable. What is reported for lane 1 itself is not checked.
        poisoned.orientation_a = Eigen::Quaternionf(nan, nan, nan, nan);
        poisoned.orientation_b = Eigen::Quaternionf(nan, nan, nan, nan);
        poisoned.offset.x() = nan;
        std::vector<PairInput> mixed = inputs;
        mixed[1] = poisoned;
        const auto together = run_pairs(mixed, margins);
        for (std::size_t i : {0u, 2u, 3u}) {
            const ConvexContactManifold alone = run_one(inputs[i], margins[i]);
            // Searched by user_value and not by position, because a report for the poisoned lane
            // may or may not sit between the others.
            const auto found =
                std::find_if(together.begin(), together.end(), [&](const Reported& r) { return r.user_value == i; });
            if (alone.count == 0) {
                EXPECT_EQ(found, together.end());
            } else {
                ASSERT_NE(found, together.end());
                expect_identical(found->manifold, alone);
            }
        }
    }
}

TEST(CuboidPlaneTester, UnusedLanesGetNoContactAndAnEmptyCallOnlyClearsFlags) {
    using namespace collision_tasks;
    CuboidWide cuboid;
    cuboid.half_extents = lanes::Vec3x4::splat({0.5f, 0.5f, 0.5f});
    const lanes::Vec3x4 offset = lanes::Vec3x4::splat({0.0f, -0.45f, 0.0f});
    const lanes::Quat3x4 identity = lanes::Quat3x4::identity();
    Convex4ContactManifoldWide out;
    ShapeWideTester<CuboidWide, InfinitePlaneWide>::test(cuboid, {},
                                                         {lanes::F32x4(), 2, nullptr, offset, identity, identity}, out);
    // The plane lies 0.45 below a cuboid of half extent 0.5, so all lanes hold the same touching
    // pose, but the count of 2 admits just lanes 0 and 1. Slot 3 being set as well shows that all
    // four corners of the lower face are in use.
    EXPECT_EQ(out.flags[0].bitmask(), 0b0011);
    EXPECT_EQ(out.flags[3].bitmask(), 0b0011);

    const lanes::Vec3x4 far = lanes::Vec3x4::splat({0.0f, -5.0f, 0.0f});
    // Planted to show that a call without contacts clears the flags left by the first call but
    // leaves the depths alone. A depth therefore means something only where its flag is set.
    out.depths[1] = lanes::F32x4::splat(42.0f);
    ShapeWideTester<CuboidWide, InfinitePlaneWide>::test(cuboid, {},
                                                         {lanes::F32x4(), 4, nullptr, far, identity, identity}, out);
    for (const auto& flag : out.flags) EXPECT_TRUE(flag.none());
    EXPECT_EQ(out.depths[1].lane(0), 42.0f);
}

}  // namespace
}  // namespace phys_collision::testing
