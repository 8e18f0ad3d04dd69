/*
 * Checks what the broad phase works out from a scene when it is installed: local and node boxes,
 * infinite colliders, ignored pairs, self-collision groups, node masks and the choice of filters.
 * Scenes arrive by two routes. Most are world descriptions compiled with the plug-in; the others
 * come from SceneMaker, which calls the installer on a low-level scene directly. Tests then read
 * the BroadPhaseModel and BroadPhaseAlgorithm modules back, or call the build functions on the
 * compiled scene. The algorithm's debug text shows which filters were put together, so it changes
 * with the features a scene uses.
 */
#include "fixture.hpp"

#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_broadphase/broad_phase/error.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace bp_test;
using rararerud_broadphase::broad_phase::Aabb3;
using rararerud_broadphase::broad_phase::InfiniteLocalBound;
using rararerud_broadphase::broad_phase::bvh::IgnoreGroupSummary;
namespace model_ns = rararerud_broadphase::impls::model;
namespace scene = rararerud_hl::testing;

/// `world` compiled with the broad phase's plug-in.
rc::model::Model compiled(scene::tsd::World world) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    return scene::compile_world(std::move(world), std::move(plugins));
}

/// A link of unit mass named `name` carrying `geoms`.
scene::tsd::multibody::Link solid(const std::string& name, std::vector<scene::tsd::multibody::geom::Geometry> geoms = {}) {
    auto out = scene::massive(scene::link(name), 1.0f, Eigen::Vector3f::Constant(0.01f));
    out.geoms = std::move(geoms);
    return out;
}

// A sphere of radius 0.1. A name is needed only where a test looks the collider up afterwards.
scene::tsd::multibody::geom::Geometry ball_geom(float margin = 0.0f, std::optional<std::string> name = std::nullopt) {
    auto g = scene::geom(scene::ShapeType::Sphere, {0.1f, 0, 0}, Eigen::Vector3f::Zero(), std::move(name));
    g.margin = margin;
    return g;
}

// Expects a finite box centred on the collider's origin. The tolerance absorbs rounding in sums
// such as 0.1 + 0.05. A failed assertion in here leaves only this helper, and the calling test
// carries on.
void expect_half_extents(const rararerud_broadphase::broad_phase::ColliderLocalBound& bound, const Eigen::Vector3f& half) {
    const Aabb3* box = std::get_if<Aabb3>(&bound);
    ASSERT_NE(box, nullptr);
    EXPECT_LT((box->max - half).norm(), 1e-6f) << box->max.transpose();
    EXPECT_LT((box->min + half).norm(), 1e-6f) << box->min.transpose();
}

TEST(BroadPhaseModel, MarginOrItsOverrideGrowsTheLocalBox) {
    for (const std::optional<float> override_margin : {std::optional<float>(), std::optional<float>(0.01f)}) {
        auto w = scene::world_of({scene::free_body(solid("ball", {ball_geom(0.05f)}))});
        w.simulate_option.override_contact_margin = override_margin;
        rc::model::Model model = compiled(std::move(w));
        // The override replaces the geometry's margin and is not added to it: 0.1 + 0.01 gives
        // 0.11, against 0.1 + 0.05 without it.
        const float half = override_margin ? 0.11f : 0.15f;
        expect_half_extents(broad_model(model).collider_local_bounds[0], Eigen::Vector3f::Constant(half));
    }
}

TEST(BroadPhaseModel, CapsulesExtendAlongTheUpAxis) {
    struct Case {
        std::uint64_t up;
        float half_height;
        Eigen::Vector3f half;
    };
    // Along the up axis the half extent is half height plus radius, 0.2 + 0.1 = 0.3, and across it
    // just the radius. Up axis 1 moves the long side to y, and a half height of zero leaves a
    // sphere's box.
    for (const Case& c : {Case{2, 0.2f, {0.1f, 0.1f, 0.3f}}, Case{1, 0.2f, {0.1f, 0.3f, 0.1f}},
                          Case{2, 0.0f, {0.1f, 0.1f, 0.1f}}}) {
        SceneMaker maker(c.up);
        maker.add_collider(maker.add_free_body("capsule"), {.shape = {Shape::Capsule{c.half_height, 0.1f}}});
        rc::model::Model model = maker.finish();
        expect_half_extents(broad_model(model).collider_local_bounds[0], c.half);
    }
}

TEST(BroadPhaseModel, PlanesAreInfiniteAndRootChildrenEndWithTheMocapNodes) {
    auto floor = scene::geom(scene::ShapeType::InfinitePlane, {0, 0, 0});
    floor.margin = 0.02f;
    auto w = scene::world_of({scene::free_body(solid("ball", {scene::geom(scene::ShapeType::Box, {0.1f, 0.2f, 0.3f}, {1, 0, 0})})),
                              scene::body(scene::link("mocap", {}), true)});
    w.hierarchy.bodies.back().link.geoms = {ball_geom()};
    w.hierarchy.geoms = {floor, scene::geom(scene::ShapeType::Box, {1, 1, 1}, {0, 0, 5})};
    rc::model::Model model = compiled(std::move(w));
    // A free body turns into a virtual base link followed by the link that carries the geometry.
    // Taking the last low-level link gives the latter, and the base is the index before it.
    const std::uint64_t ball = *rararerud_hl::model::viewer::SceneTreeViewer(model).get_link_by_name("ball").last_low_link();
    const auto& broad = broad_model(model);

    EXPECT_EQ(broad.infinite_colliders, std::vector<std::uint64_t>{0});
    ASSERT_TRUE(std::holds_alternative<InfiniteLocalBound>(broad.collider_local_bounds[0]));
    // An infinite collider has no box to grow, so its margin is kept beside it.
    EXPECT_EQ(std::get<InfiniteLocalBound>(broad.collider_local_bounds[0]).margin, 0.02f);
    // The plane is in no box: the root bounds are the cube's alone.
    ASSERT_TRUE(broad.root_collider_grid.bounds);
    // The cube has half size 1 and sits at z = 5, hence 4 to 6. These small whole numbers are
    // exact in a float, so plain equality will do.
    EXPECT_EQ(broad.root_collider_grid.bounds->min, Eigen::Vector3f(-1, -1, 4));
    EXPECT_EQ(broad.node_local_aabbs[0]->max, Eigen::Vector3f(1, 1, 6));
    // Node boxes place the local boxes at the collider's pose.
    EXPECT_EQ(broad.node_local_aabbs[ball]->min, Eigen::Vector3f(0.9f, -0.2f, -0.3f));
    EXPECT_FALSE(broad.node_local_aabbs[ball - 1]);  // the virtual base has no collider
    // World link's child links, then the mocap node.
    EXPECT_EQ(broad.root_children, (std::vector<std::uint64_t>{ball - 1, ball + 1}));
}

// Two links on the world link, a with two colliders and b with one, plus a child of b with its
// own. The maker stays reachable so that a test can set options before installing.
struct IgnoreScene {
    SceneMaker maker;
    std::uint64_t a0, a1, b0, child0;

    IgnoreScene() {
        const std::uint64_t a = maker.add_link(0, "a");
        const std::uint64_t b = maker.add_link(0, "b");
        const std::uint64_t child = maker.add_link(b, "b_child");
        a0 = maker.add_collider(a);
        a1 = maker.add_collider(a);
        b0 = maker.add_collider(b);
        child0 = maker.add_collider(child);
    }
};

TEST(BroadPhaseModel, IgnoresCoverOnlyTheTwoLinksOwnColliders) {
    auto hinged = [](scene::tsd::multibody::Link l) { return scene::with_joint(std::move(l), std::nullopt); };
    auto w = scene::world_of(
        {scene::body(hinged(solid("a", {ball_geom(0, "a0"), ball_geom(0, "a1")}))),
         scene::body(hinged(solid("b", {ball_geom(0, "b0")})))});
    w.hierarchy.bodies[1].link.children = {hinged(solid("b_child", {ball_geom(0, "child0")}))};
    // Naming a and b pairs both of a's colliders with b0 but leaves out child0, since descendants
    // are not covered. Naming a twice ignores the pair a0 and a1 within that one link.
    w.collision_ignores.link_pairs = {{"a", "b"}, {"a", "a"}};
    rc::model::Model model = compiled(std::move(w));
    const struct {
        std::uint64_t a0, a1, b0;
    } s{scene::geometry_collider(model, "a0"), scene::geometry_collider(model, "a1"), scene::geometry_collider(model, "b0")};
    using rc::utils::OrderedPair;
    const auto& pairs = broad_model(model).collision_ignores.pairs;
    // Compared as a set because the order of the ignored pairs carries no meaning; each pair is
    // normalised, so it does not matter which collider is named first.
    const std::unordered_set<OrderedPair, rararerud_broadphase::broad_phase::filter::OrderedPairHash> want = {
        OrderedPair::from({s.a0, s.b0}), OrderedPair::from({s.a1, s.b0}), OrderedPair::from({s.a0, s.a1})};
    EXPECT_EQ(pairs, want);
    const auto& algorithm = *model.components().get<model_ns::BroadPhaseAlgorithm>().algorithm;
    // A non-empty ignore list adds a pair filter only. The traversal side still has just the
    // masks, so ignored pairs are dropped at the leaves and not while walking the tree.
    EXPECT_EQ(algorithm.debug_text(),
              "BvhBroadPhase { filter: BvhFilterSet { traversal_filter: (BvhCollisionMaskFilter), pair_filter: "
              "(CollisionMaskPairFilter, CollisionIgnorePairFilter) } }");
}

TEST(BroadPhaseModel, UnknownIgnoredLinkIsRefusedAndTheModelStaysAsItWas) {
    // The unknown name is tried in each position, so both ends of an entry have to be looked up.
    for (const std::array<std::string, 2>& entry : {std::array<std::string, 2>{"a", "nope"}, {"nope", "b"}}) {
        IgnoreScene s;
        s.maker.options.collision_ignores = {entry};
        // The installer is called by hand below so that the model is still at hand after the throw
        // and can be inspected.
        rc::model::Model model = s.maker.finish_without_broad_phase();
        // Normally finish() sets this pointer. It refers to the maker's own table, so the maker
        // must outlive the install.
        s.maker.options.links = &s.maker.links;
        try {
            rararerud_broadphase::impls::builder::install_broad_phase(model, s.maker.options);
            ADD_FAILURE() << "accepted";
        } catch (const rararerud_broadphase::BroadPhaseCompileError& e) {
            EXPECT_STREQ(e.what(), "invalid link id: nope");
        }
        // Names have to be resolved before either module is added; otherwise a refused install
        // would leave the model half set up.
        EXPECT_FALSE(model.components().contains<model_ns::BroadPhaseModel>());
        EXPECT_FALSE(model.components().contains<model_ns::BroadPhaseAlgorithm>());
    }
}

TEST(BroadPhaseModel, TopmostSelfCollisionSwitchNamesTheGroup) {
    auto robot_link = solid("robot", {ball_geom(0, "c_robot")});
    robot_link.disable_self_collision = true;
    auto arm_link = scene::with_joint(solid("arm", {ball_geom(0, "c_arm")}), std::nullopt);
    // The arm sets the switch too, yet its collider is expected in the robot's group, because the
    // topmost link with the switch wins. Were the arm to start a group of its own, the two would
    // be free to collide.
    arm_link.disable_self_collision = true;
    robot_link.children = {arm_link};
    auto w = scene::world_of({scene::free_body(robot_link), scene::free_body(solid("other", {ball_geom(0, "c_other")})),
                              scene::body(solid("m", {ball_geom()}), true)});
    rc::model::Model model = compiled(std::move(w));
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    // The group is named by the apparent link; summaries are kept per low-level node.
    const std::uint64_t robot = apparent.link_names.at("robot");
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    const std::uint64_t robot_node = *viewer.get_link_by_name("robot").last_low_link();
    const std::uint64_t arm = *viewer.get_link_by_name("arm").last_low_link();
    const std::uint64_t other = *viewer.get_link_by_name("other").last_low_link();
    const std::uint64_t c_robot = scene::geometry_collider(model, "c_robot");
    const std::uint64_t c_arm = scene::geometry_collider(model, "c_arm");
    const std::uint64_t c_other = scene::geometry_collider(model, "c_other");

    const auto groups = model_ns::build_collider_ignore_groups(scene, apparent);
    EXPECT_EQ(groups[c_robot], std::optional<std::uint64_t>(robot));
    EXPECT_EQ(groups[c_arm], std::optional<std::uint64_t>(robot));
    EXPECT_EQ(groups[c_other], std::nullopt);

    const auto summaries = model_ns::build_node_ignore_group_summaries(scene, groups, scene.colliders.size());
    EXPECT_EQ(summaries.self[arm], IgnoreGroupSummary::single(robot));
    // The virtual base has no collider itself, but its subtree holds the robot's and the arm's,
    // both in one group, so the summary is still single.
    EXPECT_EQ(summaries.subtree[robot_node - 1], IgnoreGroupSummary::single(robot));
    EXPECT_EQ(summaries.subtree[other], IgnoreGroupSummary::ungrouped());
    // The world link carries no geometry here. Empty is a different state from ungrouped, which
    // means colliders are present but belong to no group.
    EXPECT_EQ(summaries.self[0], IgnoreGroupSummary::empty());
    // The mocap body counts in node 0's subtree.
    EXPECT_EQ(summaries.subtree[0], IgnoreGroupSummary::mixed());

    const auto& algorithm = *model.components().get<model_ns::BroadPhaseAlgorithm>().algorithm;
    EXPECT_EQ(algorithm.name(), "Bvh");
    // One switch in the scene brings in a filter on both sides: the traversal one can drop whole
    // subtrees of a single group, the pair one checks colliders. Both are listed ahead of the
    // masks.
    EXPECT_EQ(algorithm.debug_text(),
              "BvhBroadPhase { filter: BvhFilterSet { traversal_filter: (BvhDisableSelfCollisionFilter, "
              "BvhCollisionMaskFilter), pair_filter: (DisableSelfCollisionPairFilter, CollisionMaskPairFilter) } }");
}

TEST(BroadPhaseModel, PlainSceneGetsTheMaskFilterOnly) {
    rc::model::Model model = compiled(scene::world_of({scene::free_body(solid("ball", {ball_geom()}))}));
    // With no ignored pairs and no self-collision switch, the mask filter stands alone as the pair
    // filter instead of in a tuple, which is why it has no parentheses.
    EXPECT_EQ(model.components().get<model_ns::BroadPhaseAlgorithm>().algorithm->debug_text(),
              "BvhBroadPhase { filter: BvhFilterSet { traversal_filter: (BvhCollisionMaskFilter), pair_filter: "
              "CollisionMaskPairFilter } }");
}

}  // namespace

namespace {

// The first number holds the collider's group bits, the second the bits of the groups it collides
// with.
scene::tsd::multibody::geom::Geometry masked_ball(const std::string& name, std::uint32_t group, std::uint32_t with) {
    auto g = ball_geom(0.0f, name);
    g.collision_mask = {group, with};
    return g;
}

}  // namespace

// Each node's masks are its own colliders' or-ed together, and its subtree's
// add its children's: an arm whose masks meet nothing of the other body's is
// never walked against it, while its own parent's may be.
TEST(BroadPhaseModel, NodeMasksAreTheOrOfTheirCollidersAndSubtrees) {
    // The bits are spread out so that each or-ed value below can be taken apart again by collider.
    auto robot_link = solid("robot", {masked_ball("c_robot", 1, 2)});
    auto arm_link = scene::with_joint(solid("arm", {masked_ball("c_arm1", 4, 8), masked_ball("c_arm2", 16, 0)}),
                                      std::nullopt);
    robot_link.children = {arm_link};
    auto w = scene::world_of({scene::free_body(robot_link), scene::free_body(solid("other", {masked_ball("c_o", 2, 32)})),
                              scene::body(solid("m", {masked_ball("c_m", 64, 64)}), true)});
    rc::model::Model model = compiled(std::move(w));
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    const std::uint64_t robot = *viewer.get_link_by_name("robot").last_low_link();
    const std::uint64_t arm = *viewer.get_link_by_name("arm").last_low_link();
    const std::uint64_t other = *viewer.get_link_by_name("other").last_low_link();

    // Or-ing can only add bits. A node's masks may therefore let through a pair of nodes in which
    // no two colliders meet, but they never reject one in which two do.
    const auto masks = model_ns::build_node_mask_filter(scene);
    using Masks = rararerud_broadphase::broad_phase::filter::CollisionMasks;
    // The arm's balls give 4 | 16 = 20 for the groups and 8 | 0 = 8 for the masks.
    EXPECT_EQ(masks.node_self_masks[arm], (Masks{20, 8}));
    EXPECT_EQ(masks.node_self_masks[robot], (Masks{1, 2}));
    // The robot's own (1, 2) joined with the arm's (20, 8).
    EXPECT_EQ(masks.node_subtree_masks[robot], (Masks{21, 10}));
    EXPECT_EQ(masks.node_self_masks[0], (Masks{0, 0}));
    // The mocap body counts in node 0's subtree.
    EXPECT_EQ(masks.node_subtree_masks[0], (Masks{87, 106}));

    // The robot's own ball (1, 2) meets the other body's (2, 32) one way; the
    // arm's (20, 8) meets it in neither, in either order.
    EXPECT_TRUE(masks.accept_self_pair(robot, other));
    EXPECT_TRUE(masks.accept_self_pair(other, robot));
    EXPECT_FALSE(masks.accept_self_pair(arm, other));
    EXPECT_FALSE(masks.accept_self_pair(other, arm));
    EXPECT_FALSE(masks.accept_subtree_pair(arm, other));
    // The subtree masks (21, 10) still contain the robot's own mask bit 2, so the walk has to go
    // in even though the arm adds nothing.
    EXPECT_TRUE(masks.accept_subtree_pair(robot, other));
    EXPECT_TRUE(masks.accept_self_subtree(other, robot));
    EXPECT_FALSE(masks.accept_self_subtree(other, arm));
    // The robot's ball (1, 2) meets neither of its arm's balls, nor do the
    // arm's two balls (4, 8) and (16, 0) meet each other.
    EXPECT_FALSE(masks.accept_subtree(arm));
    EXPECT_FALSE(masks.accept_self_subtree(robot, arm));
    // A subtree is tested against itself: 87 & 106 = 66 is not zero, so pairs inside the whole
    // scene must be searched, while the arm's 20 & 8 is zero.
    EXPECT_TRUE(masks.accept_subtree(0));
}
