/*
 * Tests the parts that planning is built on: the seeded random generator, the joint space with its
 * bounds and wrapping coordinates, and the stored path. The generator is pinned to fixed outputs,
 * because plans that repeat for a seed depend on it. Joint spaces are built both from explicit
 * bounds and from a compiled chain, and bounds that cannot be sampled are refused on construction,
 * so later steps need not check them.
 */
#include <motion_planner/path.hpp>
#include <motion_planner/random.hpp>
#include <motion_planner/state_space.hpp>

#include "test_support/world_scene.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motion_planner {
namespace {

using namespace rararerud_hl::testing;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Random, SplitMixSeedingAndXoshiroOutputsMatchReferenceValues) {
    // The four state words are checked before any output is drawn, which separates an error in the
    // seeding from one in the generator.
    EXPECT_THAT(Xoshiro256pp(0).state(),
                ElementsAre(0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL, 0xf88bb8a8724c81ecULL));
    Xoshiro256pp rng(42);
    EXPECT_EQ(rng.next(), 0xd0764d4f4476689fULL);
    EXPECT_EQ(rng.next(), 0x519e4174576f3791ULL);
    EXPECT_EQ(rng.next(), 0xfbe07cfb0c24ed8cULL);
}

TEST(Random, UniformIntegersStayInRangeAndRefuseEmptyRanges) {
    Xoshiro256pp rng(7);
    std::vector<int> seen(5, 0);
    // The upper end is excluded, so the values are 3 to 7 and each is expected about 400 times. A
    // draw of 8 would give index 5, and at() would throw.
    for (int k = 0; k < 2000; ++k) ++seen.at(rng.uniform(3, 8) - 3);
    for (const int count : seen) EXPECT_GT(count, 300);
    // Both the bounds and the width of this range need more than 32 bits, so a draw that was cut
    // short would fall outside it.
    const std::uint64_t wide = std::uint64_t{1} << 40;
    for (int k = 0; k < 100; ++k) {
        const std::uint64_t v = rng.uniform(wide, 3 * wide);
        EXPECT_GE(v, wide);
        EXPECT_LT(v, 3 * wide);
    }
    EXPECT_THAT([&] { rng.uniform(4, 4); }, ThrowsMessage<vorrik_utils::Panic>(HasSubstr("cannot sample empty range")));
}

TEST(JointSpace, CircularCoordinatesWrapThroughPi) {
    const JointSpace space({{-kPi, kPi, true}, {-5.0f, 5.0f, false}});
    const struct {
        std::vector<float> a;
        std::vector<float> b;
        float distance;
    } cases[] = {
        {{3.1f, 0.0f}, {-3.1f, 0.0f}, 0.0831853f},
        {{-3.1f, 0.0f}, {3.1f, 0.0f}, 0.0831853f},
        {{3.1f, 3.0f}, {-3.1f, -3.0f}, std::sqrt(0.0831853f * 0.0831853f + 36.0f)},
        {{0.5f, 0.0f}, {-1.0f, 0.0f}, 1.5f},
    };
    for (const auto& c : cases) EXPECT_NEAR(space.distance(c.a, c.b), c.distance, 1e-5f) << c.a[0] << " " << c.b[0];

    std::vector<float> out(2);
    space.interpolate(std::vector<float>{3.1f, 3.0f}, std::vector<float>{-3.1f, -3.0f}, 0.25f, out);
    EXPECT_THAT(out, ElementsAre(FloatNear(3.1208f, 1e-4f), FloatNear(1.5f, 1e-6f)));
    space.interpolate(std::vector<float>{3.1f, 0.0f}, std::vector<float>{-3.1f, 0.0f}, 0.75f, out);
    // Interpolation follows the short way, 3.1 + 0.75 * 0.0832, and does not wrap its result. The
    // caller has to normalise, which brings this value to about -3.1208.
    EXPECT_NEAR(out[0], 3.1624f, 1e-4f);  // past π before normalising
    space.normalize(out, 2);
    EXPECT_NEAR(out[0], 3.1624f - kTwoPi, 1e-4f);
    EXPECT_GE(out[0], -kPi);

    std::vector<float> q{-7.0f, 9.0f};
    space.normalize(q, 2);
    // Normalising treats the two kinds differently: the circular coordinate is shifted by a full
    // turn, while the bounded one is clamped from 9 to its limit of 5.
    EXPECT_THAT(q, ElementsAre(FloatNear(-7.0f + kTwoPi, 1e-5f), 5.0f));
}

TEST(JointSpace, SamplesInsideBoundsAndRefusesUnsampleableBounds) {
    const JointSpace space({{-0.5f, 2.0f, false}, {1.0f, 1.0f, false}});
    Xoshiro256pp rng(3);
    std::vector<float> q(2);
    for (int k = 0; k < 200; ++k) {
        space.sample_uniform(q, rng);
        EXPECT_GE(q[0], -0.5f);
        EXPECT_LT(q[0], 2.0f);
        // Equal bounds are allowed and pin the coordinate to that value.
        EXPECT_EQ(q[1], 1.0f);
    }
    // Reversed, NaN and infinite bounds are refused. The last one has finite ends, but its width
    // of 6e38 overflows a float, which would spoil the sampling.
    for (const JointBound bad : {JointBound{1.0f, -1.0f, false}, JointBound{kNaN, 1.0f, false},
                                 JointBound{-kInf, 0.0f, false}, JointBound{-3e38f, 3e38f, false}}) {
        EXPECT_THROW(JointSpace({{0.0f, 1.0f, false}, bad}), JointSpaceError);
    }
}

TEST(JointSpace, FromChainGivesOneEntryPerCoordinate) {
    auto limited = joint("limited");
    limited.pos_limit = {-0.5f, 1.25f};
    // No position limit is set on this joint, so the joint space has to supply a range of its own,
    // ±π without wrapping.
    auto slide = joint("slide", JointType::Slide, Eigen::Vector3f::UnitX());
    auto tip = massive(with_joint(link("l4"), "free_hinge"), 1.0f, Eigen::Vector3f::Constant(0.01f));
    auto l3 = massive(with_joint(link("l3", {tip}), "ball", JointType::Ball), 1.0f, Eigen::Vector3f::Constant(0.01f));
    auto l2 = massive(link("l2", {l3}), 1.0f, Eigen::Vector3f::Constant(0.01f));
    l2.joints = {slide};
    auto l1 = massive(link("l1", {l2}), 1.0f, Eigen::Vector3f::Constant(0.01f));
    l1.joints = {limited};
    CompiledWorld compiled(compile_world(world_of({body(link("base", {l1}))})));
    // The chain builder refuses ball joints, which the joint space still
    // supports: the chain is listed by hand.
    rararerud_hl::model::chain::LinkChain chain;
    for (const char* l : {"l1", "l2", "l3", "l4"}) chain.low_links.push_back(compiled.low_link(l));
    // A copy, so that the limits can be reversed later without touching the compiled model.
    auto scene = compiled.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto& apparent = compiled.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto name = [&](std::uint64_t j) {
        // The map goes from name to index, so finding a name for an index takes a search. The
        // result is what appears in the error text below.
        for (const auto& [n, index] : apparent.joint_names) {
            if (index == j) return n;
        }
        return std::string("?");
    };

    const JointSpace space = JointSpace::from_chain(scene, chain, name);
    const JointBound pi{-kPi, kPi, false};
    // Seven entries for four joints: the limited hinge, the slide, four for the ball joint, and
    // the unlimited hinge, which is the one that wraps.
    EXPECT_THAT(space.bounds(), ElementsAre(JointBound{-0.5f, 1.25f, false}, pi, pi, pi, pi, pi,
                                            JointBound{-kPi, kPi, true}));

    for (auto& limit : scene.dof_constraints.dof_limits) std::swap(limit.lower, limit.upper);
    EXPECT_THAT([&] { JointSpace::from_chain(scene, chain, name); },
                ThrowsMessage<JointSpaceError>(HasSubstr("joint \"limited\"")));
}

TEST(JointPath, StoresWaypointsFlatAndMeasuresWrappedLength) {
    const JointSpace space({{-kPi, kPi, true}, {-5.0f, 5.0f, false}});
    const JointPath path({{3.1f, 0.0f}, {-3.1f, 0.0f}, {-3.1f, 2.0f}});
    EXPECT_EQ(path.dim(), 2u);
    EXPECT_EQ(path.size(), 3u);
    // The first edge crosses π and measures about 0.083, the second measures 2.
    EXPECT_NEAR(path.length(space), 2.0831853f, 1e-5f);
    EXPECT_EQ(JointPath(std::vector<std::vector<float>>{}).length(space), 0.0f);
    EXPECT_EQ(JointPath(std::vector<std::vector<float>>{}).dim(), 0u);
    EXPECT_THROW(JointPath({{1.0f, 2.0f}, {1.0f}}), vorrik_utils::Panic);
    // A path without waypoints is valid and has dimension 0, but a waypoint without coordinates is
    // refused, as are waypoints of unequal length.
    EXPECT_THROW(JointPath(std::vector<std::vector<float>>{{}}), vorrik_utils::Panic);
}

}  // namespace
}  // namespace motion_planner
