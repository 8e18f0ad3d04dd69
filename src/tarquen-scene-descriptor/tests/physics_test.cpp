/*
 * Checks that Range::make refuses bounds that are not in order, and how two SimulateOption records
 * merge under each strategy. The merge results depend on whether a field is a plain value, which
 * is always set, or an optional, which may be empty.
 */
#include "tarquen_scene_descriptor/physics.hpp"

#include "vorrik_utils/merge.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tarquen_scene_descriptor::physics;
using vorrik_utils::merge::MergeError;
using vorrik_utils::merge::MergeStrategy;

TEST(Range, MakeRefusesReversedOrNaNBounds) {
    EXPECT_EQ(Range::make(-1, 1), (Range{-1, 1}));
    EXPECT_EQ(Range::make(-INFINITY, INFINITY), (Range{-INFINITY, INFINITY}));
    // Every ordered comparison with NaN is false, so a check written as lower > upper would let
    // the two NaN pairs through. The condition has to be that lower <= upper holds.
    for (auto [lower, upper] : {std::pair{2.0f, 1.0f}, std::pair{NAN, 1.0f}, std::pair{0.0f, NAN}}) {
        try {
            Range::make(lower, upper);
            FAIL();
        } catch (const RangeError& e) {
            EXPECT_STREQ(e.what(), "Range lower bound must be less than or equal to upper bound");
        }
    }
}

TEST(SimulateOption, Merge) {
    SimulateOption mine;
    SimulateOption other;
    other.timestep = 0.5f;
    other.gravity = std::array<float, 3>{0, 0, -1};
    other.override_friction = std::array<float, 3>{1, 1, 1};

    SimulateOption kept = mine;
    vorrik_utils::merge::merge(kept, other, MergeStrategy::Keep);
    // timestep always has a value, so Keep leaves even the default in place. gravity was unset, so
    // there was nothing to keep and the other side's value is taken.
    EXPECT_EQ(kept.timestep, mine.timestep);
    EXPECT_EQ(kept.gravity, other.gravity);

    SimulateOption with_gravity = mine;
    with_gravity.gravity = std::array<float, 3>{1, 2, 3};
    vorrik_utils::merge::merge(with_gravity, other, MergeStrategy::Keep);
    EXPECT_EQ(with_gravity.gravity, (std::array<float, 3>{1, 2, 3}));

    SimulateOption overwritten = mine;
    overwritten.override_contact_margin = 0.1f;
    vorrik_utils::merge::merge(overwritten, other, MergeStrategy::Overwrite);
    EXPECT_EQ(overwritten.timestep, 0.5f);
    // The other record leaves this field unset, and Overwrite must not erase a value with an unset
    // one.
    EXPECT_EQ(overwritten.override_contact_margin, 0.1f);

    SimulateOption same = mine;
    try {
        // Both sides hold the same values, yet this is a conflict: two set values clash even when
        // they are equal.
        vorrik_utils::merge::merge(same, mine, MergeStrategy::NoConflict);
        FAIL();
    } catch (const MergeError& e) {
        EXPECT_STREQ(e.what(), "Conflict found during merge_no_conflict for field timestep");
    }
    EXPECT_EQ(same, mine);
}

}  // namespace
