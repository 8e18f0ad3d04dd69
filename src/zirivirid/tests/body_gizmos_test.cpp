// The body and broad-phase gizmos, read back from the frame's gizmo lines,
// with the reports they need taken from real steps or filled by hand.

#include "gizmos_fixture.hpp"
#include "render_assets_fixture.hpp"

#include <rararerud_broadphase/impls/data.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/low/report.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <test_support/world_scene.hpp>

#include <algorithm>

namespace zirivirid::testing {
namespace {

namespace scene_helpers = rararerud_hl::testing;
using rararerud_broadphase::impls::data::BroadPhasePairs;
using rararerud_broadphase::impls::data::BroadPhaseWorkspace;
using rararerud_broadphase::impls::model::BroadPhaseModel;
using tsd::multibody::geom::ShapeType;
using Box = phys_geom::aabb3::Aabb3;

// These are the values before conversion; the tests pass them through linear() before comparing
// them with a line's colour. Green is the half-strength 128/255, not full green.
const std::array<float, 4> kRed{1, 0, 0, 1}, kYellow{1, 1, 0, 1}, kGreen{0, 128.0f / 255.0f, 0, 1};

/// An infinite plane and three boxes on the world link, and a free box resting on the plane.
rararerud_core::model::Model plane_and_boxes() {
    // The centre height of 0.245 against a box size of 0.25 sinks the box 0.005 into the plane, so
    // a single step is enough to produce contacts.
    tsd::World world = scene_helpers::world_of({scene_helpers::free_body(scene_helpers::at(
        scene_helpers::with_geom(scene_helpers::massive(scene_helpers::link("free"), 1.0f, Eigen::Vector3f::Constant(0.02f)),
                                 scene_helpers::geom(ShapeType::Box, {0.25f, 0.25f, 0.25f})),
        Eigen::Vector3f(5, 0, 0.245f)))});
    // The names are how collider_of finds the colliders later. The boxes a, b and c share one
    // position, so a test that must tell them apart supplies its own bounds.
    world.hierarchy.geoms.push_back(scene_helpers::geom(ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f::Zero(), "plane"));
    for (const char* name : {"a", "b", "c"})
        world.hierarchy.geoms.push_back(scene_helpers::geom(ShapeType::Box, {0.1f, 0.1f, 0.1f}, Eigen::Vector3f(0, 0, 1), name));
    return io::render::testing::compile(std::move(world));
}

// The returned id doubles as a position in the scene's collider list, which the box colour test
// relies on to find a collider's lines.
std::uint64_t collider_of(const rararerud_core::model::Model& model, const std::string& name) {
    return scene_helpers::geometry_collider(model, name);
}

class BodyGizmoTest : public GizmoTest {
protected:
    // Installs the model for a single world, then spawns the scene that the frames draw. It may be
    // called again within one test to start over with a fresh model.
    void install(rararerud_core::model::Model model) {
        test.install(std::move(model), 1);
        spawn_scene();
    }
    const rararerud_core::model::Model& model() { return *test.sim().model(); }
    BroadPhaseModel& broad() { return test.sim().model_mut()->components_mut().get_mut<BroadPhaseModel>(); }
};

// Each case runs one frame with a single switch on and one with it off, then reads the report
// flags. The true columns show that a flag is raised and survives the switch going off; the false
// columns show that no unrelated report is turned on.
TEST_F(BodyGizmoTest, SwitchesTurnOnTheReportsTheyNeedAndLeaveThemOn) {
    using gizmos::GizmosSettings;
    struct Case {
        // A pointer to member lets one loop flip a different switch per row through
        // settings().*c.draw.
        bool GizmosSettings::*draw;
        bool contact_forces, workspace, pairs;
    };
    const Case cases[] = {
        {&GizmosSettings::draw_contacts, true, false, false},     {&GizmosSettings::draw_collider_aabb, false, true, true},
        {&GizmosSettings::draw_bounding_volume, false, true, false}, {&GizmosSettings::draw_bvh, false, true, false},
        {&GizmosSettings::draw_bp_grid, false, true, false},      {&GizmosSettings::draw_velocity, false, false, false},
    };
    for (const Case& c : cases) {
        // Raised flags stay in the model, so reusing it would carry one case's reports into the
        // next and spoil the rows that expect false.
        install(pendulum());
        settings() = GizmosSettings{};
        settings().*c.draw = true;
        frame();
        settings().*c.draw = false;
        frame();
        const auto& components = model().components();
        EXPECT_EQ(components.get<rararerud_collision::low::model::ContactModel>().report_contact_forces, c.contact_forces);
        EXPECT_EQ(components.get<BroadPhaseModel>().report_flags.workspace, c.workspace);
        EXPECT_EQ(components.get<BroadPhaseModel>().report_flags.pairs, c.pairs);
    }
}

TEST_F(BodyGizmoTest, AxesStartJustAboveTheOrigin) {
    install(pendulum());
    settings().draw_axes = true;
    const auto& lines = frame();
    ASSERT_EQ(lines.size(), 15u);
    const Eigen::Vector3f lift(0, 0, 0.001f);
    const std::array<float, 4> colours[] = {kRed, kGreen, {0, 0, 1, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        const auto& shaft = lines[5 * axis];
        EXPECT_EQ(shaft.start, lift);
        expect_near(shaft.end, lift + Eigen::Vector3f::Unit(axis));
        EXPECT_TRUE(shaft.color.isApprox(linear(colours[axis])));
        // A tip 0.1 long, whatever the length.
        EXPECT_NEAR((lines[5 * axis + 1].end - shaft.end).dot(Eigen::Vector3f::Unit(axis)), -0.1f, 1e-5f);
    }
}

// The colours come from hand-written pairs (plane, a) and (a, b). Collider a has both the plane
// and b as partners and is yellow; b and the plane have only a and are red; c is in no pair and is
// green.
TEST_F(BodyGizmoTest, ColliderBoxesAreColouredByPairMembership) {
    install(plane_and_boxes());
    settings().draw_collider_aabb = true;
    const std::uint64_t plane = collider_of(model(), "plane"), a = collider_of(model(), "a"), b = collider_of(model(), "b"),
                        c = collider_of(model(), "c");
    // The pair with the plane only tests the special colour if the model really lists the plane
    // among its infinite colliders.
    ASSERT_NE(std::find(broad().infinite_colliders.begin(), broad().infinite_colliders.end(), plane), broad().infinite_colliders.end());
    BroadPhaseWorkspace workspace;
    const std::size_t colliders = model().components().get<rararerud_core::model::scene::LowPhyScene>().colliders.size();
    // Every collider gets a box, the plane too; boxes sit apart so that each is found by its centre.
    for (std::size_t i = 0; i < colliders; ++i)
        workspace.world_bounds.collider_world_aabbs.emplace_back(Box{Eigen::Vector3f(float(i), 0, 0), Eigen::Vector3f(float(i) + 0.5f, 1, 1)});
    // Bounds and pairs must both be in place before the frame. The test takes no step of its own,
    // so these made-up values are what gets drawn.
    put_world_data(test.world(0), std::move(workspace));
    BroadPhasePairs pairs;
    // Each pair is written with the lower id first, whatever order the compiled model gave the
    // geoms.
    pairs.pairs = {{std::min(plane, a), std::max(plane, a)}, {std::min(a, b), std::max(a, b)}};
    put_world_data(test.world(0), std::move(pairs));

    const auto& lines = frame();
    ASSERT_EQ(lines.size(), 12 * colliders);
    const auto colour_of = [&](std::uint64_t collider) { return lines[12 * collider].color; };
    EXPECT_TRUE(colour_of(a).isApprox(linear(kYellow)));
    EXPECT_TRUE(colour_of(b).isApprox(linear(kRed)));
    EXPECT_TRUE(colour_of(c).isApprox(linear(kGreen)));
    EXPECT_TRUE(colour_of(plane).isApprox(linear(kRed)));
}

// The colour moves from red to green by depth / 5 and stops at green. Depth 2 gives 0.4, hence
// (0.6, 0.4, 0); depth 7 is held at 1, pure green; depth 1 gives (0.8, 0.2, 0).
TEST_F(BodyGizmoTest, BvhNodesGoFromRedAtTheRootToGreenAtDepthFive) {
    // Seven hinged links in a chain: low-level links of depth 0 (the world) to 7.
    tsd::multibody::Link chain = scene_helpers::hinged("j7", Eigen::Vector3f::UnitX(), 1.0f, Eigen::Vector3f::Zero(), 0.01f);
    // Built from the tip inwards: each new parent takes the chain so far as its child, so the loop
    // ends with j1 holding all the others.
    for (int k = 6; k >= 1; --k) {
        tsd::multibody::Link parent = scene_helpers::hinged("j" + std::to_string(k), Eigen::Vector3f::UnitX(), 1.0f, Eigen::Vector3f::Zero(), 0.01f);
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    tsd::multibody::Link base = scene_helpers::link("base");
    base.children.push_back(std::move(chain));
    install(io::render::testing::compile(scene_helpers::world_of({scene_helpers::body(std::move(base))})));
    const auto& low = model().components().get<rararerud_core::model::scene::LowPhyScene>().links;
    // The base has no joint and adds no link of its own: the world and seven hinges make 8.
    ASSERT_EQ(low.size(), 8u);
    ASSERT_FALSE(low[7].parent == std::nullopt);

    settings().draw_bvh = true;
    BroadPhaseWorkspace workspace;
    // One node more than there are links, so node 8 has no link to take a depth from.
    workspace.acceleration.tree.nodes.resize(low.size() + 1);
    struct Case {
        std::size_t node;
        std::array<float, 4> colour;
    };
    // Past the link list a node counts as depth 1.
    const Case cases[] = {{0, {1, 0, 0, 1}}, {2, {0.6f, 0.4f, 0, 1}}, {7, {0, 1, 0, 1}}, {8, {0.8f, 0.2f, 0, 1}}};
    for (const Case& c : cases) workspace.acceleration.tree.nodes[c.node].subtree_aabb = Box{Eigen::Vector3f::Zero(), Eigen::Vector3f::Ones()};
    put_world_data(test.world(0), std::move(workspace));
    const auto& lines = frame();
    ASSERT_EQ(lines.size(), 12 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(lines[12 * i].color.isApprox(linear(cases[i].colour), 1e-5f)) << cases[i].node << ": " << lines[12 * i].color.transpose();
}

TEST_F(BodyGizmoTest, VelocityArrowsGrowWithTheSquareOfTheSpeed) {
    // A slider along x moving at 2 units per second, and a hinge about z
    // turning at 3 rad/s with its centre of mass 0.5 off the axis.
    tsd::multibody::Link slider = scene_helpers::massive(
        scene_helpers::with_joint(scene_helpers::link("slider"), "slide", scene_helpers::JointType::Slide, Eigen::Vector3f::UnitX()), 1.0f,
        Eigen::Vector3f::Constant(0.01f));
    tsd::multibody::Link spinner = scene_helpers::at(
        scene_helpers::hinged("spin", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f(0.5f, 0, 0), 0.01f), Eigen::Vector3f(0, 3, 0));
    tsd::World world = scene_helpers::world_of({scene_helpers::body(scene_helpers::link("rail", {std::move(slider)})),
                                                scene_helpers::body(scene_helpers::link("post", {std::move(spinner)}))});
    world.simulate_option.disable_gravity = true;
    install(io::render::testing::compile(std::move(world)));
    // The velocities follow the order of the bodies: the slider first, then the hinge. At 3 rad/s
    // and 0.5 from the axis the hinged centre of mass moves at 1.5 along y.
    dofs(test.world(0)).vel = {2.0f, 3.0f};
    // Carries the hand-set joint velocities over to the links without a step, which would also
    // move the bodies.
    test.sim().forward_kinematics();
    settings().draw_velocity = true;
    const auto& lines = frame();
    const Eigen::Vector4f purple = linear({128 / 255.0f, 0, 128 / 255.0f, 1}), olive = linear({128 / 255.0f, 128 / 255.0f, 0, 1});
    std::vector<Eigen::Vector3f> purple_arrows, olive_arrows;
    for (const auto& line : lines) {
        // The shafts: segments that start at a centre of mass.
        if (line.color.isApprox(purple) && (line.end - line.start).norm() > 0 && line.start.y() < 10) purple_arrows.push_back(line.end - line.start);
        // Tip lines are collected here as well; sorting by length brings the longest shaft to the
        // front.
        if (line.color.isApprox(olive)) olive_arrows.push_back(line.end - line.start);
    }
    // Longest purple segments are the shafts: 4 along x and 1.5² = 2.25 along y.
    std::sort(purple_arrows.begin(), purple_arrows.end(), [](auto& l, auto& r) { return l.norm() > r.norm(); });
    // The tip lines are far shorter than 2.25, so after sorting the first two entries are the two
    // shafts.
    ASSERT_GE(purple_arrows.size(), 2u);
    expect_near(purple_arrows[0], Eigen::Vector3f(4, 0, 0), 1e-4f);
    expect_near(purple_arrows[1], Eigen::Vector3f(0, 2.25f, 0), 1e-4f);
    // Angular: 3² · 0.1 = 0.9 along z for the hinge; the slider turns not at all.
    std::sort(olive_arrows.begin(), olive_arrows.end(), [](auto& l, auto& r) { return l.norm() > r.norm(); });
    ASSERT_FALSE(olive_arrows.empty());
    expect_near(olive_arrows[0], Eigen::Vector3f(0, 0, 0.9f), 1e-4f);
}

TEST_F(BodyGizmoTest, HierarchyArrowsRunFromJointsToCentresOfMass) {
    // A massless fixed base at (1, 2, 0) without joints; a hinged child 1
    // above it, its centre of mass 0.3 along x.
    tsd::multibody::Link child = scene_helpers::at(scene_helpers::hinged("j", Eigen::Vector3f::UnitY(), 1.0f, Eigen::Vector3f(0.3f, 0, 0), 0.01f),
                                                   Eigen::Vector3f(0, 0, 1));
    tsd::multibody::Link base = scene_helpers::at(scene_helpers::link("base", {std::move(child)}), Eigen::Vector3f(1, 2, 0));
    install(io::render::testing::compile(scene_helpers::world_of({scene_helpers::body(std::move(base))})));
    settings().draw_hierarchy = true;
    const auto& lines = frame();
    // Base: an arrow from the world origin; child: an arrow and the line from its parent.
    ASSERT_EQ(lines.size(), 5u + 5u + 1u);
    // A link without joints has no anchor of its own, so its arrow starts at the world origin.
    // Being massless, it ends at the link's own position.
    expect_near(lines[0].start, Eigen::Vector3f::Zero());
    expect_near(lines[0].end, Eigen::Vector3f(1, 2, 0));
    // The child's joint sits at (1, 2, 0) + (0, 0, 1), and its centre of mass lies 0.3 further
    // along x, at 1.3.
    expect_near(lines[5].start, Eigen::Vector3f(1, 2, 1));
    expect_near(lines[5].end, Eigen::Vector3f(1.3f, 2, 1));
    expect_near(lines[10].start, Eigen::Vector3f(1, 2, 0));
    expect_near(lines[10].end, Eigen::Vector3f(1, 2, 1));
}

// The first frame finds no forces and draws each normal at length 1. That same frame asks for the
// force report, a step fills it, and the second frame draws the forces instead.
TEST_F(BodyGizmoTest, ContactArrowsAreUnitNormalsUntilForcesAreReported) {
    install(plane_and_boxes());
    for (int i = 0; i < 3; ++i) test.sim().step();
    const auto& set = test.world(0).state.components.get<rararerud_collision::low::data::ContactData>().set;
    ASSERT_FALSE(set.active_contacts.empty());
    settings().draw_contacts = true;
    const auto& unit = frame();
    // Arrows follow the active list, five lines each. An active entry only holds an index into the
    // contact records, so point and normal are looked up through it.
    ASSERT_EQ(unit.size(), 5 * set.active_contacts.size());
    for (std::size_t k = 0; k < set.active_contacts.size(); ++k) {
        const auto& record = set.contacts[set.active_contacts[k].contact];
        expect_near(unit[5 * k].start, record.point);
        expect_near(unit[5 * k].end, record.point + record.normal);
        EXPECT_TRUE(unit[5 * k].color.isApprox(linear({0, 0, 1, 1})));
    }
    // The frame switched the force report on; the next step fills it.
    test.sim().step();
    const auto& forces = test.world(0).state.components.get<rararerud_collision::low::report::ContactReport>().forces;
    // The forces are optional and are dereferenced below, so their absence has to end the test
    // here.
    ASSERT_TRUE(forces.has_value());
    const auto& scaled = frame();
    const auto& after = test.world(0).state.components.get<rararerud_collision::low::data::ContactData>().set;
    ASSERT_EQ(scaled.size(), 5 * after.active_contacts.size());
    for (std::size_t k = 0; k < after.active_contacts.size(); ++k) {
        const auto& record = after.contacts[after.active_contacts[k].contact];
        // Forces are indexed by place in the active list, not by contact record. The scale is 0.1
        // per unit, so a force of 5 gives an arrow 0.5 long.
        expect_near(scaled[5 * k].end, record.point + forces->forces[k] * 0.1f, 1e-4f);
    }
}

TEST_F(BodyGizmoTest, ABrokenContactEndsOnlyTheContactDrawingAndIsLoggedOnce) {
    // Created before the frames run, so that it is already listening when the message is written.
    vorrik_log::testing::LogCapture log("zirivirid::gizmos");
    install(plane_and_boxes());
    test.sim().step();
    auto& set = test.world(0).state.components.get_mut<rararerud_collision::low::data::ContactData>().set;
    ASSERT_FALSE(set.active_contacts.empty());
    // Points past the end of the records. Breaking the last entry leaves the earlier ones valid,
    // so their arrows can still be counted.
    set.active_contacts.back().contact = set.contacts.size() + 7;
    settings().draw_contacts = true;
    settings().draw_axes = true;
    // The second frame meets the same broken entry again; a message logged per frame would show up
    // twice.
    for (int frames = 0; frames < 2; ++frames) {
        // With four active contacts this is 15 lines for the axes plus 5 * 3 for the intact
        // contacts, 30 in all.
        const auto& lines = frame();
        // The axes and the contacts before the broken one.
        EXPECT_EQ(lines.size(), 15 + 5 * (set.active_contacts.size() - 1));
    }
    // The message is compared only where the capture could be installed; the line counts above are
    // checked either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{fmt::format("contact entry {} names no contact record; the drawing is skipped",
                                                                        set.active_contacts.size() - 1)}));
    }
}

TEST_F(BodyGizmoTest, InitialBoundAndRootGridFollowTheModel) {
    install(plane_and_boxes());
    settings().draw_init_bound = true;
    const auto& bound = model().components().get<rararerud_hl::model::WorldBound>();
    const Eigen::Vector3f centre = (bound.min + bound.max) / 2;
    const auto& sphere = frame();
    ASSERT_EQ(sphere.size(), 96u);
    // The sphere goes through the corners of the bound: its radius is half the diagonal, about
    // 1.73 for a bound of 2 on each side.
    for (const auto& line : sphere) EXPECT_NEAR((line.start - centre).norm(), (bound.max - bound.min).norm() / 2, 1e-4f);

    settings().draw_init_bound = false;
    settings().draw_bp_grid = true;
    // An empty workspace will do, as the expected grid is taken from the model alone.
    put_world_data(test.world(0), BroadPhaseWorkspace{});
    const auto& grid = broad().root_collider_grid.grid;
    ASSERT_GT(grid.cells_u(), 0u);
    const auto& lines = frame();
    // Every direction needs one line more than it has cells: 4 by 3 cells take 5 + 4 = 9 lines.
    ASSERT_EQ(lines.size(), grid.cells_u() + grid.cells_v() + 2);
    for (const auto& line : lines) {
        // The grid is flat, so its lines lie at 0 on the axis it leaves out.
        EXPECT_EQ(line.start[grid.dropped_axis()], 0.0f);
        EXPECT_TRUE(line.color.isApprox(linear(kRed)));
    }
}

}  // namespace
}  // namespace zirivirid::testing
