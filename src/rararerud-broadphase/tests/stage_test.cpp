#include "fixture.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"

#include "rararerud_core/index_error.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace bp_test;
using rararerud_broadphase::broad_phase::Aabb3;
using rararerud_broadphase::impls::data::BroadPhasePairs;
using rararerud_broadphase::impls::data::BroadPhaseWorkspace;
using rararerud_hl::model::collider::GeomSizes;
using rc::utils::OrderedPair;
namespace filter = rararerud_broadphase::broad_phase::filter;
namespace model_ns = rararerud_broadphase::impls::model;

/// A sphere of radius 0.1 on the world link at the origin and a free ball of
/// radius 0.1 whose translation puts it at (x, 0, 0).
struct TwoSpheres {
    SceneMaker maker;
    std::uint64_t fixed, ball;
    rc::model::Model model;

    explicit TwoSpheres(rc::model::options::Options options = SceneMaker::step_options()) : model(build(options)) {}

    rc::model::Model build(rc::model::options::Options options) {
        fixed = maker.add_collider(0, {.shape = sphere(0.1f)});
        ball = maker.add_collider(maker.add_free_body("ball"), {.shape = sphere(0.1f)});
        return maker.finish(options);
    }

    static void place(World& world, float x) {
        world.dof_pos()[0] = x;
        world.dof_pos()[6] = 1.0f;  // ball joint w
    }
};

std::vector<OrderedPair> one_pair() { return {OrderedPair::from({0, 1})}; }

TEST(BroadPhaseStage, DisabledContactsEmptyThePairsButNotTheWorkspace) {
    rc::model::options::Options options = SceneMaker::step_options();
    options.disable_contacts = true;
    TwoSpheres s(options);
    World world(s.model);
    TwoSpheres::place(world, 0.15f);
    rc::data::PipelineData scratch;
    world.step(scratch);
    EXPECT_TRUE(sorted_pairs(scratch).empty());
    const auto& workspace = scratch.entries.get<BroadPhaseWorkspace>();
    EXPECT_EQ(workspace.world_bounds.collider_world_aabbs.size(), 2u);
    ASSERT_FALSE(workspace.acceleration.tree.nodes.empty());
    EXPECT_TRUE(workspace.acceleration.tree.nodes[0].subtree_aabb);

    broad_model(s.model).report_flags.pairs = true;
    world.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), one_pair());
    EXPECT_EQ(world.state.components.get<BroadPhasePairs>().pairs, one_pair());
}

TEST(BroadPhaseStage, ReportKeepsTheWorkspaceOnlyWhileAskedTo) {
    TwoSpheres s;
    World world(s.model);
    TwoSpheres::place(world, 0.15f);
    rc::data::PipelineData scratch;
    broad_model(s.model).report_flags.workspace = true;
    world.step(scratch);
    ASSERT_TRUE(world.state.components.contains<BroadPhaseWorkspace>());
    EXPECT_EQ(world.state.components.get<BroadPhaseWorkspace>().world_bounds.collider_world_aabbs.size(), 2u);
    EXPECT_FALSE(world.state.components.contains<BroadPhasePairs>());
    broad_model(s.model).report_flags.workspace = false;
    world.step(scratch);
    EXPECT_FALSE(world.state.components.contains<BroadPhaseWorkspace>());
}

TEST(BroadPhaseStage, EachWorldKeepsItsOwnSizeBoundsOnOneThread) {
    TwoSpheres s;
    // Three worlds with the ball 0.5 from the fixed sphere: one grows the
    // fixed sphere to touch the ball, one keeps the model's sizes, one shrinks it.
    World grown(s.model), plain(s.model), shrunk(s.model);
    grown.state.components.insert(GeomSizes({{0.45f, 0, 0}, {0.1f, 0, 0}}));
    shrunk.state.components.insert(GeomSizes({{0.05f, 0, 0}, {0.1f, 0, 0}}));
    for (World* w : {&grown, &plain, &shrunk}) TwoSpheres::place(*w, 0.5f);
    rc::data::PipelineData scratch;
    for (int round = 0; round < 3; ++round) {
        grown.step(scratch);
        EXPECT_EQ(sorted_pairs(scratch), one_pair()) << "round " << round;
        plain.step(scratch);
        EXPECT_TRUE(sorted_pairs(scratch).empty()) << "round " << round;
        shrunk.step(scratch);
        EXPECT_TRUE(sorted_pairs(scratch).empty()) << "round " << round;
        const auto& fixed = std::get<Aabb3>(scratch.entries.get<BroadPhaseWorkspace>().world_bounds.collider_world_aabbs[0]);
        EXPECT_FLOAT_EQ(fixed.max.x(), 0.05f);
    }
    // A copied world state has sizes of its own identity.
    World copy(s.model);
    copy.state = grown.state;
    EXPECT_NE(copy.state.components.get<GeomSizes>().identity(), grown.state.components.get<GeomSizes>().identity());
    copy.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), one_pair());
}

TEST(BroadPhaseStage, SettingASizeRecomputesOnceEvenWithTheSameValue) {
    TwoSpheres s;
    World world(s.model);
    world.state.components.insert(GeomSizes({{0.1f, 0, 0}, {0.1f, 0, 0}}));
    TwoSpheres::place(world, 0.5f);
    rc::data::PipelineData scratch;
    world.step(scratch);
    auto& workspace = scratch.entries.get_mut<BroadPhaseWorkspace>();
    auto& sizes = world.state.components.get_mut<GeomSizes>();
    const rararerud_broadphase::impls::plugin::GeomSizeUpdateContext ctx{s.model, broad_model(s.model), sizes, false};
    EXPECT_FALSE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    sizes.set(0, {0.1f, 0, 0});
    EXPECT_TRUE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    EXPECT_FALSE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    sizes.set(0, {0.45f, 0, 0});
    world.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), one_pair());
}

/// A plane of margin 0.02 on the world link and boxes whose lowest points
/// lie 0.01 above it, 0.03 above it and below it.
TEST(PlanePass, BoxesWithinTheMarginOrBelowPairWithThePlane) {
    SceneMaker maker;
    const std::uint64_t floor = maker.add_collider(0, {.shape = plane(), .margin = 0.02f});
    maker.add_collider(0, {.shape = plane(), .translation = {0, 0, -5}});
    std::vector<std::uint64_t> boxes;
    for (const float lowest : {0.01f, 0.03f, -0.05f}) {
        const std::uint64_t body = maker.add_free_body("box" + std::to_string(boxes.size()));
        boxes.push_back(maker.add_collider(body, {.shape = cuboid(0.1f, 0.1f, 0.1f), .translation = {0, 0, lowest + 0.1f}}));
    }
    rc::model::Model model = maker.finish();
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    const filter::FullPairFilter full{{filter::DisableSelfCollisionPairFilter{std::vector<std::optional<std::uint64_t>>(scene.colliders.size())},
                                       filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{}}};
    auto& slot = model.components_mut().get_mut<model_ns::BroadPhaseAlgorithm>().algorithm;
    World world(model);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        world.dof_pos()[7 * b] = 3.0f * static_cast<float>(b);
        world.dof_pos()[7 * b + 6] = 1.0f;
    }
    rc::data::PipelineData scratch;
    const std::vector<OrderedPair> planes = {OrderedPair::from({floor, boxes[0]}), OrderedPair::from({floor, boxes[2]})};
    for (const auto& algorithm : std::vector<std::shared_ptr<const rararerud_broadphase::broad_phase::ExecuteBroadPhase>>{
             slot, std::make_shared<rararerud_broadphase::broad_phase::GridBroadPhase<filter::FullPairFilter>>(full)}) {
        slot = algorithm;
        world.step(scratch);
        EXPECT_EQ(sorted_pairs(scratch), planes) << algorithm->name();
    }
    // Brute force offers every pair, but never one of two planes.
    slot = std::make_shared<rararerud_broadphase::broad_phase::BruteForceBroadPhase<filter::FullPairFilter>>(full);
    world.step(scratch);
    const std::vector<OrderedPair> all = sorted_pairs(scratch);
    EXPECT_EQ(all.size(), 5u * 4u / 2u - 1u);
    EXPECT_EQ(std::count(all.begin(), all.end(), OrderedPair::from({0, 1})), 0);
}

}  // namespace
