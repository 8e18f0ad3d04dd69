/*
 * Steps small compiled scenes and checks which collider pairs the broad phase lists and what its
 * workspace holds afterwards. The sphere tests share one two-collider model and move the ball
 * along x, so the gap between the boxes decides the expected pairs. Results are read from the
 * scratch data passed to the step, or from the world's state when a report flag asks for them.
 * Flags, sizes and the algorithm are changed between steps, so a step has to pick up the change
 * without the world being rebuilt. The last test runs one plane-and-box scene through several
 * algorithms.
 */
#include "fixture.hpp"

#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/impls/compile.hpp"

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

namespace scene = rararerud_hl::testing;

/// `world` compiled with the broad phase's plug-in.
rc::model::Model compiled(scene::tsd::World world) {
    // The builder has to be registered before compiling, as the tests later fetch the components
    // it contributes to the model.
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    return scene::compile_world(std::move(world), std::move(plugins));
}

/// A sphere of radius 0.1 on the world link at the origin and a free ball of
/// radius 0.1 whose translation puts it at (x, 0, 0).
struct TwoSpheres {
    // Declared before the two ids because members initialise in declaration order and both ids are
    // looked up in the finished model.
    rc::model::Model model;
    std::uint64_t fixed, ball;

    explicit TwoSpheres(bool disable_contacts = false)
        : model(build(disable_contacts)),
          fixed(scene::geometry_collider(model, "fixed")),
          ball(scene::geometry_collider(model, "ball")) {}

    // Static because it runs in the initialiser of `model`, before the object has any usable
    // member.
    static rc::model::Model build(bool disable_contacts) {
        auto w = scene::world_of({scene::free_body(scene::massive(scene::with_sphere(scene::link("ball"), "ball"), 1.0f,
                                                                  Eigen::Vector3f::Constant(0.01f)))});
        w.hierarchy.geoms.push_back(scene::geom(scene::ShapeType::Sphere, {0.1f, 0, 0}, Eigen::Vector3f::Zero(), "fixed"));
        // Set on the description before it is compiled; the finished model is not touched
        // afterwards.
        w.simulate_option.disable_contacts = disable_contacts;
        return compiled(std::move(w));
    }

    // Both spheres have radius 0.1, so their boxes overlap up to x = 0.2: 0.15 gives a pair, while
    // 0.5 leaves a gap of 0.3.
    static void place(World& world, float x) {
        world.dof_pos()[0] = x;
        // The free body's seven values are a translation followed by a quaternion with w last, so
        // index 6 set to 1 gives the identity rotation while x, y and z are zero.
        world.dof_pos()[6] = 1.0f;  // ball joint w
    }

    std::vector<OrderedPair> one_pair() const { return {OrderedPair::from({fixed, ball})}; }
};

TEST(BroadPhaseStage, DisabledContactsEmptyThePairsButNotTheWorkspace) {
    TwoSpheres s(true);
    World world(s.model);
    TwoSpheres::place(world, 0.15f);
    rc::data::PipelineData scratch;
    world.step(scratch);
    EXPECT_TRUE(sorted_pairs(scratch).empty());
    const auto& workspace = scratch.entries.get<BroadPhaseWorkspace>();
    EXPECT_EQ(workspace.world_bounds.collider_world_aabbs.size(), 2u);
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_FALSE(workspace.acceleration.tree.nodes.empty());
    EXPECT_TRUE(workspace.acceleration.tree.nodes[0].subtree_aabb);

    // Asking for the pairs in the report brings the listing back although contacts stay disabled,
    // both in the scratch data and in the world's state.
    broad_model(s.model).report_flags.pairs = true;
    world.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), s.one_pair());
    EXPECT_EQ(world.state.components.get<BroadPhasePairs>().pairs, s.one_pair());
}

// Two missing boxes count as equal, a missing and a present one do not. Coordinates are compared
// exactly, without tolerance, so both refits must produce identical values.
bool same_box(const std::optional<Aabb3>& a, const std::optional<Aabb3>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return (a->min.array() == b->min.array()).all() && (a->max.array() == b->max.array()).all();
}

// Ray queries read the workspace whether contacts are on or not: without
// contacts the tree is refitted all the same, only the pairs go unlisted.
TEST(BroadPhaseStage, DisabledContactsRefitTheTreeAsEnabledOnesDo) {
    TwoSpheres off(true), on(false);
    World world_off(off.model), world_on(on.model);
    // Each world keeps its own scratch data over both positions, so the second pass, with the ball
    // moved from 0.15 to 0.7, checks a tree that has already been used once.
    rc::data::PipelineData scratch_off, scratch_on;
    for (const float x : {0.15f, 0.7f}) {
        TwoSpheres::place(world_off, x);
        TwoSpheres::place(world_on, x);
        world_off.step(scratch_off);
        world_on.step(scratch_on);
        const auto& nodes_off = scratch_off.entries.get<BroadPhaseWorkspace>().acceleration.tree.nodes;
        const auto& nodes_on = scratch_on.entries.get<BroadPhaseWorkspace>().acceleration.tree.nodes;
        // The loop below indexes both arrays by the size of one, so it may only run when the sizes
        // agree.
        ASSERT_EQ(nodes_off.size(), nodes_on.size());
        for (std::size_t k = 0; k < nodes_on.size(); ++k) {
            EXPECT_TRUE(same_box(nodes_off[k].self_aabb, nodes_on[k].self_aabb)) << "node " << k << " at x " << x;
            EXPECT_TRUE(same_box(nodes_off[k].subtree_aabb, nodes_on[k].subtree_aabb)) << "node " << k << " at x " << x;
        }
        EXPECT_TRUE(sorted_pairs(scratch_off).empty());
    }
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
    // The two report flags act separately: asking for the workspace does not store the pairs as
    // well.
    EXPECT_FALSE(world.state.components.contains<BroadPhasePairs>());
    broad_model(s.model).report_flags.workspace = false;
    // Clearing the flag is not enough by itself; it is this next step that removes the component
    // stored earlier.
    world.step(scratch);
    EXPECT_FALSE(world.state.components.contains<BroadPhaseWorkspace>());
}

TEST(BroadPhaseStage, EachWorldKeepsItsOwnSizeBoundsOnOneThread) {
    TwoSpheres s;
    // Three worlds with the ball 0.5 from the fixed sphere: one grows the
    // fixed sphere to touch the ball, one keeps the model's sizes, one shrinks it.
    World grown(s.model), plain(s.model), shrunk(s.model);
    // Entry 0 is the fixed sphere, entry 1 the ball. The ball's box starts at 0.5 - 0.1 = 0.4, so
    // a radius of 0.45 reaches it, while 0.1 and 0.05 do not.
    grown.state.components.insert(GeomSizes({{0.45f, 0, 0}, {0.1f, 0, 0}}));
    shrunk.state.components.insert(GeomSizes({{0.05f, 0, 0}, {0.1f, 0, 0}}));
    for (World* w : {&grown, &plain, &shrunk}) TwoSpheres::place(*w, 0.5f);
    // One scratch shared by all three worlds is the point of the test: bounds derived from one
    // world's sizes must not survive into the next world's step.
    rc::data::PipelineData scratch;
    // From the second round on, the grown world runs right after the shrunk one, so going back to
    // the larger sizes is covered too.
    for (int round = 0; round < 3; ++round) {
        grown.step(scratch);
        EXPECT_EQ(sorted_pairs(scratch), s.one_pair()) << "round " << round;
        plain.step(scratch);
        EXPECT_TRUE(sorted_pairs(scratch).empty()) << "round " << round;
        shrunk.step(scratch);
        EXPECT_TRUE(sorted_pairs(scratch).empty()) << "round " << round;
        const auto& fixed = std::get<Aabb3>(scratch.entries.get<BroadPhaseWorkspace>().world_bounds.collider_world_aabbs[s.fixed]);
        // The shrunk world stepped last, so the shared workspace must hold its bound, 0 + 0.05.
        EXPECT_FLOAT_EQ(fixed.max.x(), 0.05f);
    }
    // A copied world state has sizes of its own identity.
    World copy(s.model);
    copy.state = grown.state;
    EXPECT_NE(copy.state.components.get<GeomSizes>().identity(), grown.state.components.get<GeomSizes>().identity());
    // The scratch data last served the shrunk world, so the pair appears only if the copied sizes
    // are taken up.
    copy.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), s.one_pair());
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
    // The step has already brought the caches up to date, and merely taking mutable access to the
    // sizes does not count as a change.
    EXPECT_FALSE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    // Writes are what is tracked, not values: storing the same 0.1 again causes one recomputation,
    // and the call after that finds nothing to do.
    sizes.set(0, {0.1f, 0, 0});
    EXPECT_TRUE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    EXPECT_FALSE(rararerud_broadphase::impls::plugin::update_geom_size_caches(workspace, ctx));
    // The caches are current again here, so the step itself has to notice this write; 0.45 then
    // reaches past the ball's near side at 0.4.
    sizes.set(0, {0.45f, 0, 0});
    world.step(scratch);
    EXPECT_EQ(sorted_pairs(scratch), s.one_pair());
}

/// A plane of margin 0.02 on the world link and boxes whose lowest points
/// lie 0.01 above it, 0.03 above it and below it.
TEST(PlanePass, BoxesWithinTheMarginOrBelowPairWithThePlane) {
    auto w = scene::world_of({});
    auto floor_geom = scene::geom(scene::ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f::Zero(), "floor");
    floor_geom.margin = 0.02f;
    w.hierarchy.geoms.push_back(floor_geom);
    // Far below every box and given no margin here, so it should pair with none of them unless an
    // algorithm skips the distance test.
    w.hierarchy.geoms.push_back(scene::geom(scene::ShapeType::InfinitePlane, {0, 0, 0}, {0, 0, -5}, "deep"));
    for (const float lowest : {0.01f, 0.03f, -0.05f}) {
        // The name is taken before the body is added, giving box0, box1 and box2, which the
        // lookups below rely on.
        const std::string name = "box" + std::to_string(w.hierarchy.bodies.size());
        w.hierarchy.bodies.push_back(scene::free_body(scene::massive(
            scene::with_geom(scene::link(name), scene::geom(scene::ShapeType::Box, {0.1f, 0.1f, 0.1f}, {0, 0, lowest + 0.1f}, name)),
            1.0f, Eigen::Vector3f::Constant(0.01f))));
    }
    rc::model::Model model = compiled(std::move(w));
    const std::uint64_t floor = scene::geometry_collider(model, "floor");
    const std::uint64_t deep = scene::geometry_collider(model, "deep");
    std::vector<std::uint64_t> boxes;
    for (int b = 0; b < 3; ++b) boxes.push_back(scene::geometry_collider(model, "box" + std::to_string(b)));
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    // One empty entry per collider, so the self-collision filter has no group by which to reject a
    // pair.
    const filter::FullPairFilter full{{filter::DisableSelfCollisionPairFilter{std::vector<std::optional<std::uint64_t>>(scene.colliders.size())},
                                       filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{}}};
    // A reference into the model, so assigning to it swaps the algorithm for the following steps
    // of the world built below.
    auto& slot = model.components_mut().get_mut<model_ns::BroadPhaseAlgorithm>().algorithm;
    World world(model);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        // Seven values per free body: box 2 has its x at index 14 and its w at index 20. Spacing
        // the boxes, 0.2 wide, 3 apart keeps them from pairing with each other.
        world.dof_pos()[7 * b] = 3.0f * static_cast<float>(b);
        world.dof_pos()[7 * b + 6] = 1.0f;
    }
    rc::data::PipelineData scratch;
    // With the margin of 0.02, lowest points at 0.01 and -0.05 qualify and 0.03 does not. The
    // comparison is of whole vectors, so this order must match the sorted result.
    const std::vector<OrderedPair> planes = {OrderedPair::from({floor, boxes[0]}), OrderedPair::from({floor, boxes[2]})};
    // The list holds its own shared pointer to the compiled algorithm, which keeps it alive when
    // the slot is overwritten.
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
    // Two planes and three boxes make 5 * 4 / 2 = 10 pairs; leaving out the one of both planes
    // gives 9.
    EXPECT_EQ(all.size(), 5u * 4u / 2u - 1u);
    EXPECT_EQ(std::count(all.begin(), all.end(), OrderedPair::from({floor, deep})), 0);
}

}  // namespace
