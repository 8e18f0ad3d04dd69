/*
 * Checks how Batches sorts pushed pairs into typed lists, the SDF list or a plug-in, and how clear
 * and execute treat them afterwards. Each list has a fixed shape order, so a pair pushed the other
 * way round is turned and marked with flip. Pairs without a contact test are dropped with a
 * warning, while a custom shape without its plug-in or a key from before a clear raises a Panic.
 * Most tests read the lists straight after push; only two go on to execute.
 */
#include "support.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace phys_collision::testing {
namespace {

using collision_tasks::Batches;
using collision_tasks::BatchId;

const shapes::ShapeContainer empty_container;

// The default offset differs on every axis and the two rotations differ as well, so a swap that
// forgets the sign or mixes up the orientations shows in the comparisons.
PairInput pair(Shape a, Shape b, Eigen::Vector3f offset = Eigen::Vector3f(0.1f, 0.2f, 0.3f)) {
    return {std::move(a), std::move(b), offset, rotation(30, Eigen::Vector3f::UnitX()),
            rotation(60, Eigen::Vector3f::UnitY())};
}

TEST(Batches, APairNamedTheOtherWayIsStoredSwappedWithItsOffsetNegated) {
    Batches batches;
    const PairInput input = pair(shape::Cuboid{Eigen::Vector3f(1, 2, 3)}, shape::Sphere{0.5f});
    batches.push(7, input, empty_container, 0.25f);
    // Both pushes describe the same physical arrangement. The first has to be turned to put the
    // sphere first; the second already arrives that way, with its offset negated by swapped. The
    // two records therefore agree in offset, here (-0.1, -0.2, -0.3), and flip alone tells which
    // order the caller used.
    batches.push(8, swapped(input), empty_container, 0.25f);
    const auto& list = batches.batches().list<BatchId::SphereCuboid>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].flip, 1);
    EXPECT_EQ(list[0].offset, -input.offset);
    EXPECT_EQ(list[0].shape_b().half_extents, Eigen::Vector3f(1, 2, 3));
    EXPECT_TRUE(list[0].orientation_b().isApprox(input.orientation_a));
    EXPECT_EQ(list[0].margin, 0.25f);
    EXPECT_EQ(list[1].flip, 0);
    EXPECT_EQ(list[1].offset, -input.offset);
}

TEST(Batches, EllipsoidCapsuleBatchKeepsTheEllipsoidFirst) {
    Batches batches;
    batches.push(0, pair(shape::Capsule{1, 0.5f}, shape::Ellipsoid{}), empty_container, 0.0f);
    batches.push(1, pair(shape::Ellipsoid{}, shape::Capsule{1, 0.5f}), empty_container, 0.0f);
    const auto& list = batches.batches().list<BatchId::EllipsoidCapsule>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].flip, 1);
    EXPECT_EQ(list[1].flip, 0);
}

TEST(Batches, SdfPairsKeepTheSdfFirst) {
    Batches batches;
    batches.push(0, pair(shape::Sdf{5}, shape::Sphere{1}), empty_container, 0.0f);
    batches.push(1, pair(shape::Sphere{1}, shape::Sdf{5}), empty_container, 0.0f);
    const auto& list = batches.batches().sdf_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].flip, 0);
    EXPECT_EQ(list[1].flip, 1);
    EXPECT_EQ(std::get<shape::Sdf>(list[1].shape_a).key, 5u);
    // Turning the pair negates the offset here too, just as in the typed lists.
    EXPECT_EQ(list[1].offset, -pair(shape::Sphere{1}, shape::Sdf{5}).offset);
}

// Records the calls that Batches makes to a plug-in, without producing contacts. The counters
// belong to one instance, while the flip record is shared with its clones.
class CountingPlugin : public collision_tasks::CollisionShapePlugin {
public:
    explicit CountingPlugin(std::shared_ptr<std::vector<bool>> flips) : flips_(std::move(flips)) {}
    std::unique_ptr<CollisionShapePlugin> clone_box() const override {
        return std::make_unique<CountingPlugin>(flips_);
    }
    std::uint64_t plugin_id() const override { return 0xa92af226; }
    void clear_pairs() override { ++clears; }
    void solve_collision(const shapes::ShapeContainer&, collision_tasks::BatchesReductionContext&,
                         collision_tasks::CollisionCallBack&) override {
        ++solves;
    }
    void on_pair_generate(collision_tasks::PairGenerateContext& context, const PairInput&,
                          const shapes::ShapeContainer&) override {
        flips_->push_back(context.flip);
    }

    int clears = 0;
    int solves = 0;

private:
    // Shared with the test, which can still read the record after the plug-in itself has been
    // moved into Batches.
    std::shared_ptr<std::vector<bool>> flips_;
};

TEST(Batches, CustomShapesGoToTheirPluginAndAMissingPluginIsABrokenInvariant) {
    Batches batches;
    const shape::Custom field{0xa92af226, 1};
    // No plug-in is registered yet, so push has nowhere to send the custom shape. This attempt
    // also leaves no entry in flips, which is created afterwards.
    EXPECT_THROW(batches.push(0, pair(field, shape::Sphere{1}), empty_container, 0.0f), vorrik_utils::Panic);
    auto flips = std::make_shared<std::vector<bool>>();
    batches.register_plugin(std::make_unique<CountingPlugin>(flips));
    batches.push(0, pair(field, shape::Sphere{1}), empty_container, 0.0f);
    batches.push(1, pair(shape::Sphere{1}, field), empty_container, 0.0f);
    batches.push(2, pair(field, field), empty_container, 0.0f);
    // The flag is true when the custom shape comes first and its partner is an ordinary shape. Two
    // custom shapes of the same plug-in give one call, unflipped, so three pushes make three
    // entries and not four.
    EXPECT_EQ(*flips, (std::vector<bool>{true, false, false}));
}

TEST(Batches, AfterClearAKeyOfThePreviousStepIsRejected) {
    Batches batches;
    batches.push(0, pair(shape::Sphere{1}, shape::Sphere{1}), empty_container, 0.0f);
    // Copied by value, because clear empties the list that holds the record.
    const auto old_key = batches.batches().list<BatchId::SphereSphere>()[0].key;
    batches.clear();
    EXPECT_TRUE(batches.batches().list<BatchId::SphereSphere>().empty());
    Recorder recorder;
    EXPECT_THROW(batches.reduction_context().on_pair_complete(old_key, ConvexContactManifold{}, recorder),
                 vorrik_utils::Panic);
    batches.push(0, pair(shape::Sphere{1}, shape::Sphere{1}), empty_container, 0.0f);
    const auto new_key = batches.batches().list<BatchId::SphereSphere>()[0].key;
    // The low 32 bits count pairs within a step and start again at 0. The high 32 bits advance by
    // one with clear, which is what makes old_key recognisable as stale even though both keys have
    // the same low part.
    EXPECT_EQ(new_key & 0xffffffffu, 0u);
    EXPECT_EQ(new_key >> 32, (old_key >> 32) + 1);
}

TEST(Batches, TwoInfinitePlanesAreSkippedWithOneWarningAndTheStepGoesOn) {
    std::optional<vorrik_log::sink::SinkGuard> guard;
    const auto warnings = listen(guard, "phys_collision::narrow_phase");
    // Each step builds a new Batches, so the single warning expected at the end means that the
    // once-only rule reaches beyond one object.
    for (int step = 0; step < 2; ++step) {
        Batches batches;
        Recorder recorder;
        batches.push(0, pair(shape::InfinitePlane{}, shape::InfinitePlane{}), empty_container, 1.0f);
        batches.push(1, pair(shape::Sphere{1}, shape::Sphere{1}, Eigen::Vector3f::Zero()), empty_container, 0.0f);
        batches.execute(empty_container, recorder);
        ASSERT_EQ(recorder.convex.size(), 1u);
        // The sphere pair was pushed with user value 1, so the skipped plane pair before it
        // neither stops the step nor shifts the values reported.
        EXPECT_EQ(recorder.convex[0].user_value, 1u);
    }
    ASSERT_EQ(warnings->messages.size(), 1u);
    EXPECT_EQ(warnings->messages[0], "1 plane-plane pairs skipped: no contact test is defined for two infinite planes");
}

TEST(Batches, UnsupportedSdfPartnersAreSkippedWithOneWarningNamingBothKinds) {
    std::optional<vorrik_log::sink::SinkGuard> guard;
    const auto warnings = listen(guard, "phys_collision::narrow_phase");
    Batches batches;
    // The same Batches takes all four pairs twice with no clear between. Each kind must warn in
    // the first round only, which is why every message counts 1 pair and not 2. The SDF is named
    // first in the message, whichever side it was pushed on.
    for (int step = 0; step < 2; ++step) {
        batches.push(0, pair(shape::Sdf{5}, shape::ConvexHull{3}), empty_container, 0.0f);
        batches.push(1, pair(shape::InfinitePlane{}, shape::Sdf{5}), empty_container, 0.0f);
        batches.push(2, pair(shape::Sdf{5}, shape::Ellipsoid{Eigen::Vector3f::Ones()}), empty_container, 0.0f);
        batches.push(3, pair(shape::Custom{0xa92af226, 1}, shape::Sdf{5}), empty_container, 0.0f);  // no plug-in asked
    }
    EXPECT_TRUE(batches.batches().sdf_list().empty());
    // Requesting a pair now yields index 0, which shows that the eight skipped pushes used up
    // none.
    EXPECT_EQ(batches.reduction_context().create_reduction_pair(0) & 0xffffffffu, 0u);  // no key taken
    const std::string reason =
        " pairs skipped: an SDF shape collides only with SDF shapes, spheres, cuboids, capsules and cylinders";
    EXPECT_EQ(warnings->messages, (std::vector<std::string>{"1 sdf-hull" + reason, "1 sdf-plane" + reason,
                                                            "1 sdf-ellipsoid" + reason, "1 sdf-custom" + reason}));
}

TEST(Batches, AStepWithNoPairsReportsNothingAndOnlyRunsThePlugins) {
    Batches batches;
    auto owned = std::make_unique<CountingPlugin>(std::make_shared<std::vector<bool>>());
    // Taken before ownership moves. Moving a unique_ptr leaves the object at its address, so the
    // reference holds for as long as batches keeps that object.
    const CountingPlugin& plugin = *owned;
    batches.register_plugin(std::move(owned));
    Recorder recorder;
    batches.clear();
    batches.execute(empty_container, recorder);
    EXPECT_TRUE(recorder.convex.empty());
    // One clear and one execute reach the plug-in once each, although no pair was pushed for it.
    EXPECT_EQ(plugin.clears, 1);
    EXPECT_EQ(plugin.solves, 1);
}

}  // namespace
}  // namespace phys_collision::testing
