/*
 * Checks how a list of candidate contacts on a face is cut down to at most four slots of one lane
 * in a wide manifold. The helper reduce builds the list from (u, v) pairs, runs the reducer and
 * copies the lane back out. Lists with up to four kept candidates are copied in order; longer ones
 * go through a choice by score, distance and area, so several tests use five or six candidates to
 * reach it. The last two tests cover calls that must panic.
 */
#include "phys_collision/collision_tasks/candidate_reducer.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace phys_collision::collision_tasks {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Reduced {
    std::vector<bool> written;
    // One entry per slot, filled whether or not the slot was written; a point counts only where
    // written is true.
    std::vector<Eigen::Vector3f> points;
};

// Face in the x-z plane; depth = normal · (point − (0, −1, 0)).
Reduced reduce(std::vector<std::pair<float, float>> uv, Eigen::Vector3f normal = Eigen::Vector3f::UnitY(),
               float threshold = 0.5f, std::size_t lane = 2) {
    CandidateList candidates;
    // The index serves as the candidate's id, and the depth starts at 0 because the reducer works
    // it out from the normal.
    for (std::uint32_t i = 0; i < uv.size(); ++i) candidates.push_back({uv[i].first, uv[i].second, i, 0.0f});
    Convex4ContactManifoldWide manifold;
    CandidateScalarsReducer{candidates, manifold, lane, Pose{}}.reduce(normal, Eigen::Vector3f(0, -1, 0), FaceFrame{},
                                                                       1.0f, threshold);
    Reduced out;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        out.written.push_back(manifold.flags[slot].lane(static_cast<int>(lane)));
        out.points.push_back(manifold.offsets[slot].lane(static_cast<int>(lane)));
        EXPECT_EQ(manifold.flags[slot].bitmask() & ~(1 << lane), 0) << "other lanes untouched";
    }
    return out;
}

TEST(CandidateReducer, FewKeptCandidatesGoToTheFirstSlotsInListOrder) {
    // Depth 0.1 u + 1: u = -5 sits exactly at the threshold, u = -10 below it.
    const Reduced r = reduce({{0, 0}, {-5, 0}, {1, 0}, {-10, 0}, {2, 0}}, Eigen::Vector3f(0.1f, 1, 0));
    // The depths are 1, 0.5, 1.1, 0 and 1.2. A candidate must lie strictly above the threshold of
    // 0.5, so u = 0, 1 and 2 remain and fill three slots.
    EXPECT_EQ(r.written, (std::vector<bool>{true, true, true, false}));
    EXPECT_FLOAT_EQ(r.points[1].x(), 1.0f);
    EXPECT_FLOAT_EQ(r.points[2].x(), 2.0f);
}

TEST(CandidateReducer, ClusteredCandidatesGiveOneContact) {
    // All six depths are 1, so all are kept and the choice has to be made; the spread of about
    // 0.0003 is too small to earn a second contact.
    const Reduced r = reduce({{0, 0}, {1e-4f, 0}, {2e-4f, 0}, {0, 1e-4f}, {3e-4f, 1e-4f}, {1e-4f, 2e-4f}});
    EXPECT_EQ(r.written, (std::vector<bool>{true, false, false, false}));
}

TEST(CandidateReducer, CollinearCandidatesGiveTheTwoEnds) {
    const Reduced r = reduce({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    // The first slot takes the best score and the second the point farthest from it. Every other
    // point spans zero area against that line, so the last two slots stay empty.
    EXPECT_EQ(r.written, (std::vector<bool>{true, true, false, false}));
    EXPECT_FLOAT_EQ(r.points[0].x(), 5.0f);  // the deepest score: depth plus the face-position bias
    EXPECT_FLOAT_EQ(r.points[1].x(), 0.0f);
}

TEST(CandidateReducer, CandidatesOnOneSideFillOnlyThatSidesSlot) {
    const Reduced r = reduce({{0, 0}, {4, 0}, {1, 1}, {2, 2}, {3, 1}, {2, 0.5f}});
    // The first two slots hold the ends (4, 0) and (0, 0), and the last two take the largest area
    // on either side of the line between them. All other points have v > 0; (2, 2) wins with 4 * 2
    // = 8 against 4 for (1, 1), and the opposite side stays empty.
    EXPECT_EQ(r.written, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(r.points[0], Eigen::Vector3f(4, 0, 0));
    EXPECT_EQ(r.points[1], Eigen::Vector3f(0, 0, 0));
    EXPECT_EQ(r.points[3], Eigen::Vector3f(2, 0, 2));
}

TEST(CandidateReducer, CandidatesInFrontOfTheFaceCountAQuarterOfTheirArea) {
    // Depth 1 − v: the far candidate (2, 2) lies 1 in front of the face and
    // spans area 8 against the line of the first two, a quarter of it 2,
    // less than the 2.4 of the shallow but touching (2, 0.6).
    const Reduced r = reduce({{0, 0}, {2, 2}, {2, 0.6f}, {4, 0}, {1, 0}}, Eigen::Vector3f(0, 1, -1), -3.0f);
    // Searches all slots, because the test is about which point survives and not where it lands.
    const auto written = [&](const Eigen::Vector3f& p) {
        for (std::size_t slot = 0; slot < 4; ++slot) {
            if (r.written[slot] && r.points[slot].isApprox(p)) return true;
        }
        return false;
    };
    // The threshold of -3 keeps (2, 2) in the list despite its depth of -1, so it loses by its
    // reduced area and not by being filtered out.
    EXPECT_TRUE(written({2, 0, 0.6f}));
    EXPECT_FALSE(written({2, 0, 2}));
}

TEST(CandidateReducer, CandidatesWithANanScoreOrDepthAreNoContact) {
    const Reduced partly = reduce({{0, 0}, {nan, 0}, {1, 0}, {2, nan}, {3, 0}, {nan, nan}});
    EXPECT_EQ(partly.written, (std::vector<bool>{true, true, true, false}));
    EXPECT_FLOAT_EQ(partly.points[2].x(), 3.0f);
    // A NaN normal makes every depth NaN. The list itself is not empty, so this ends without a
    // contact instead of a panic.
    const Reduced all = reduce({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, Eigen::Vector3f(nan, 1, 0));
    EXPECT_EQ(all.written, (std::vector<bool>{false, false, false, false}));
}

TEST(CandidateReducer, AnEmptyListIsABrokenInvariant) {
    CandidateList candidates;
    Convex4ContactManifoldWide manifold;
    // Caught by hand so that the message can be compared as well as the type.
    try {
        CandidateScalarsReducer{candidates, manifold, 0, Pose{}}.reduce(
            Eigen::Vector3f::UnitY(), Eigen::Vector3f::Zero(), FaceFrame{}, 1.0f, 0.0f);
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "assertion failed: !self.candidates.is_empty()");
    }
}

TEST(CandidateReducer, SlotAndLaneIndicesAboveThreeAreBrokenInvariants) {
    Convex4ContactManifoldWide manifold;
    // Slots and lanes both run from 0 to 3. Each call puts one index at 4 and leaves the other
    // valid, so each check is tested by itself.
    EXPECT_THROW(manifold.write_slot_with_candidate_scalar({}, 4, 0, FaceFrame{}, Pose{}), vorrik_utils::Panic);
    EXPECT_THROW(manifold.write_slot_with_candidate_scalar({}, 0, 4, FaceFrame{}, Pose{}), vorrik_utils::Panic);
}

}  // namespace
}  // namespace phys_collision::collision_tasks
