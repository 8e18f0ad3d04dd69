/*
 * Packs scalar records into one wide pair, calls the tester once, and unpacks the wide manifold
 * into one `LaneOutcome` per record, in the records' order. `expect_outcome` then compares such an
 * outcome with expected values, contact by contact in the same order.
 */
#pragma once

// Runs a triangle tester on one group of records and reads each lane's
// contacts back, positions relative to shape A in the pair frame.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace phys_collision::testing {

struct LaneContact {
    Eigen::Vector3f position;
    float depth;
    std::uint32_t id;
};

struct LaneOutcome {
    Eigen::Vector3f normal;
    std::vector<LaneContact> contacts;
};

/// `Triangle` picks the plain or the terrain tester; the records' triangles are used as given.
template <class Tester, class Triangle, class Record>
std::vector<LaneOutcome> run_group(const std::vector<Record>& records) {
    using namespace collision_tasks;
    const PairWide<Record> pair = PairWide<Record>::write_wide(records);
    Convex4ContactManifoldWide out;
    // The shape container is null, so a tester used here must find its shapes' data in the wide
    // pair itself.
    const PairWideView view{pair.margin, pair.pair_count, nullptr, pair.offset, pair.rotation_a, pair.rotation_b};
    // The triangle may be either shape of the pair; a record whose first shape is not a triangle
    // is taken to have it second. The cast fills the `TriangleWide` part, so `Triangle` must be
    // that type or derive from it.
    if constexpr (std::is_same_v<typename Record::ShapeA, shape::HFieldTriangle>) {
        Triangle triangle;
        static_cast<TriangleWide&>(triangle) = pair.shape_a;
        Tester::test(triangle, pair.shape_b, view, out);
    } else {
        Triangle triangle;
        static_cast<TriangleWide&>(triangle) = pair.shape_b;
        Tester::test(pair.shape_a, triangle, view, out);
    }
    std::vector<LaneOutcome> outcomes;
    for (int lane = 0; lane < static_cast<int>(records.size()); ++lane) {
        LaneOutcome o{out.normal.lane(lane), {}};
        for (std::size_t slot = 0; slot < 4; ++slot) {
            // Unset slots are skipped, so an index in `contacts` can differ from the slot number:
            // flags in slots 0 and 2 give contacts 0 and 1.
            if (out.flags[slot].lane(lane)) {
                o.contacts.push_back(
                    {out.offsets[slot].lane(lane), out.depths[slot].lane(lane), out.feature_ids[slot].lane(lane)});
            }
        }
        outcomes.push_back(o);
    }
    return outcomes;
}

inline void expect_outcome(const LaneOutcome& got, const LaneOutcome& want, float tolerance = 1e-5f) {
    // Stops this function on a mismatch, which keeps the indexing below in range.
    ASSERT_EQ(got.contacts.size(), want.contacts.size());
    if (want.contacts.empty()) return;
    EXPECT_NEAR((got.normal - want.normal).norm(), 0.0f, tolerance);
    for (std::size_t i = 0; i < want.contacts.size(); ++i) {
        EXPECT_NEAR((got.contacts[i].position - want.contacts[i].position).norm(), 0.0f, tolerance) << i;
        EXPECT_NEAR(got.contacts[i].depth, want.contacts[i].depth, tolerance) << i;
        EXPECT_EQ(got.contacts[i].id, want.contacts[i].id) << i;
    }
}

}  // namespace phys_collision::testing
