/*
 * Compiles a small hand-built scene into an apparent model and compares its link, joint, body and
 * geometry tables with indexes worked out by hand. small_world makes the scene, and build runs it
 * through a fixture whose mesh set is empty, so the geometries cannot rely on mesh assets. The
 * failure tests start from the same scene and break values in it. Adding or moving a link in
 * small_world therefore shifts the numbers expected in several tests.
 */
#include "test_support/build_fixture.hpp"
#include "test_support/world_scene.hpp"

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/compile/linktree/apparent.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

namespace tsd = tarquen_scene_descriptor;
using namespace rararerud_hl::compile::linktree::apparent;
using rararerud_hl::model::apparent::BodyKind;
using rararerud_hl::model::link::IndexRange;
using rararerud_hl::testing::BuildFixture;
using rararerud_hl::testing::body;
using rararerud_hl::testing::link;
using rararerud_hl::testing::with_joint;
using rararerud_hl::testing::with_sphere;
using tsd::multibody::geom::ShapeType;
using RigidBodyInertia = tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

// A fixed arm (static base, jointed elbow, a hand below it, a static side
// link), a floating torso, a jointed slider and a mocap target.
tsd::World small_world() {
    // Push order fixes the indexes the tests expect. The world's floor is geometry 0, then come
    // plate 1, upper 2, palm 3, the torso's unnamed sphere 4, puck 5 and marker 6. Links count
    // depth first: base 0, arm 1, hand 2, side 3, torso 4, head 5, slider 6, target 7.
    tsd::World world;
    tsd::multibody::geom::Geometry floor;
    floor.name = "floor";
    floor.shape = ShapeType::InfinitePlane;
    world.hierarchy.geoms.push_back(floor);
    world.hierarchy.bodies.push_back(body(with_sphere(
        link("base", {with_sphere(with_joint(link("arm", {with_sphere(link("hand"), "palm")}), "elbow"), "upper"),
                      link("side")}),
        "plate")));
    // The torso's sphere and the head's joint have no names: the name tables must leave them out
    // while the index tables still count them.
    world.hierarchy.bodies.push_back(
        body(with_sphere(link("torso", {with_joint(link("head"), std::nullopt)}), std::nullopt), false,
             tsd::multibody::FreeJoint{"root", 0.5f, 0.25f}));
    world.hierarchy.bodies.push_back(
        body(with_sphere(with_joint(link("slider"), "slide", tsd::multibody::JointType::Slide), "puck")));
    world.hierarchy.bodies.push_back(body(with_sphere(link("target"), "marker"), true));
    return world;
}

ApparentModelBuild build(tsd::World world) {
    BuildFixture fixture(std::move(world));
    fixture.model.add_module(rararerud_hl::asset::MeshModelSet{});
    return build_apparent_model(fixture.context);
}

std::vector<std::string> link_names(const rararerud_hl::model::apparent::ApparentModel& model) {
    std::vector<std::string> names;
    // An unnamed link shows as "?" so that it stays visible in the comparison.
    for (const auto& link : model.links) names.push_back(link.name.value_or("?"));
    return names;
}

TEST(BuildApparentModel, IndexesTheSceneDepthFirstWithItsNameTables) {
    const ApparentModelBuild built = build(small_world());
    const auto& model = built.model;
    EXPECT_EQ(link_names(model),
              (std::vector<std::string>{"base", "arm", "hand", "side", "torso", "head", "slider", "target"}));
    // Direct children only: hand (2) sits below arm and is missing here.
    EXPECT_EQ(model.links[0].children, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(model.links[2].parent, std::optional<std::size_t>(1));
    // An IndexRange is a start and a count, so elbow alone is {0, 1}. The first body's geometries
    // below are {1, 3}: plate, upper and palm, after the floor.
    EXPECT_EQ(model.links[1].joints, (std::optional<IndexRange>(IndexRange{0, 1})));
    EXPECT_FALSE(model.links[2].joints);

    ASSERT_EQ(model.bodies.size(), 4u);
    EXPECT_EQ(model.bodies[0].kind, BodyKind::Fixed);
    EXPECT_EQ(model.bodies[1].kind, BodyKind::Floating);
    EXPECT_EQ(model.bodies[2].kind, BodyKind::Jointed);
    // The target has no joint, so its kind is Fixed; the separate mocap flag tells it from the
    // arm's base.
    EXPECT_EQ(model.bodies[3].kind, BodyKind::Fixed);
    EXPECT_TRUE(model.bodies[3].mocap);
    EXPECT_EQ(model.bodies[1].base_link, 4u);
    EXPECT_EQ(model.bodies[1].link_count, 2u);
    EXPECT_EQ(model.bodies[1].joints, (IndexRange{1, 1}));
    EXPECT_EQ(model.bodies[0].geometries, (IndexRange{1, 3}));
    ASSERT_EQ(model.floating_bases.size(), 1u);
    EXPECT_EQ(model.floating_bases[0].armature, 0.25f);
    EXPECT_EQ(model.bodies[1].floating_base, std::optional<std::size_t>(0));

    EXPECT_EQ(model.link_names.at("hand"), 2u);
    EXPECT_EQ(model.body_names.at("slider"), 2u);
    EXPECT_EQ(model.joint_names.at("slide"), 2u);
    EXPECT_EQ(model.joint_names.size(), 2u);  // the head's joint has no name
    EXPECT_EQ(model.geometry_names.at("floor"), 0u);
    EXPECT_EQ(model.geometry_names.at("palm"), 3u);
    EXPECT_EQ(model.geometry_names.size(), 6u);
    EXPECT_EQ(model.floating_base_names.at("root"), 0u);
    EXPECT_FALSE(model.geometries[0].link);
    EXPECT_EQ(model.geometries[3].link, std::optional<std::size_t>(2));
    EXPECT_EQ(model.joints[1].link, 5u);
}

TEST(BuildApparentModel, StaticLinksCarryNoInertia) {
    const ApparentModelBuild built = build(small_world());
    const auto& inertias = built.inertias.inertias;
    ASSERT_EQ(inertias.size(), 8u);
    // Density times 4/3 pi times the cube of radius 0.1, about 4.19.
    const float sphere = 1000.0f * 4.1887903f * 0.001f;
    // base and side are fixed to the world, the mocap target moves kinematically.
    for (std::size_t fixed : {0u, 3u, 7u}) EXPECT_EQ(inertias[fixed], RigidBodyInertia::zero()) << fixed;
    // hand has no joint of its own but moves with arm's elbow, so it keeps its mass.
    for (std::size_t moving : {1u, 2u, 4u, 6u}) EXPECT_NEAR(inertias[moving].mass, sphere, 1e-4f) << moving;
    EXPECT_EQ(inertias[5].mass, 0.0f);  // the head has no geometry
}

TEST(BuildApparentModel, InertiaFailuresNameTheLinkAndTheGeometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto failure = [](tsd::World world) -> std::string {
        try {
            build(std::move(world));
        } catch (const rararerud_hl::tsd2model::CompileError& error) {
            return error.what();
        }
        return "no failure";
    };
    tsd::World bad_geometry = small_world();
    // The failure text counts geometries within their link: upper is geometry 2 of the model but
    // index 0 on arm.
    bad_geometry.hierarchy.bodies[0].link.children[0].geoms[0].physics_material.density = -1.0f;
    tsd::World nan_mass = small_world();
    nan_mass.hierarchy.bodies[1].link.inertial.mass = nan;
    tsd::World zero_quaternion = small_world();
    // A reference into zero_quaternion, so the writes below change that world. What fails there is
    // the negative moments.
    auto& head = zero_quaternion.hierarchy.bodies[1].link.children[0].inertial;
    head.mass = 1.0f;
    head.pos = Eigen::Vector3f::Zero();
    head.diag_inertia = Eigen::Vector3f(-1, -2, -3);
    // Copied after the edits above, so it already has the mass and centre. Its moments become
    // valid, which leaves the zero quaternion as the fault.
    tsd::World unnamed = zero_quaternion;
    auto& head_orientation = unnamed.hierarchy.bodies[1].link.children[0];
    head_orientation.inertial.diag_inertia = Eigen::Vector3f::Ones();
    head_orientation.inertial.orientation = Eigen::Quaternionf(0, 0, 0, 0);
    head_orientation.name.reset();

    EXPECT_EQ(failure(bad_geometry), "Invalid inertia for Geometry index 0 (\"upper\") on Link at link index 1 "
                                     "(\"arm\"): Geometry density must be non-negative");
    EXPECT_EQ(failure(nan_mass), "Invalid inertia for Link at link index 4 (\"torso\"): mass must be finite");
    EXPECT_EQ(failure(zero_quaternion),
              "Invalid inertia for Link at link index 5 (\"head\"): non-positive principal inertia [[-1.0, -2.0, -3.0]]");
    EXPECT_EQ(failure(unnamed), "Invalid inertia for Link at link index 5 (\"<unnamed>\"): principal orientation "
                                "must be a valid unit quaternion");
}

TEST(BuildApparentModel, RepeatedNamesAreBrokenInvariants) {
    tsd::World world = small_world();
    // elbow already belongs to arm in another body, so joint names must be unique across the
    // world. A repeat raises Panic, not the CompileError that bad inertia values give.
    world.hierarchy.bodies[2].link.joints[0].name = "elbow";
    try {
        build(world);
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "Duplicate joint name 'elbow'");
    }
}

}  // namespace
