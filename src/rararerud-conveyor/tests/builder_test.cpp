/*
 * Checks the builder through whole-world compilation: which configurations it refuses and with
 * what text, and what it stores for those it accepts. Each test starts from belt_world, changes
 * the conveyor settings or the bodies, and compiles the result. Refusals are compared as complete
 * strings through failure_of, so rewording a message breaks these tests.
 */
#include "fixture.hpp"

#include <rararerud_collision/low/model.hpp>

#include <gtest/gtest.h>

namespace conveyor_test {
namespace {

using rararerud_conveyor::ConveyorKind;
using rararerud_conveyor::ConveyorModel;

// Compiles the world and returns the exception's text. A world that compiles gives "compiled",
// which matches none of the expected messages, so a missing refusal shows up as a failed
// comparison.
std::string failure_of(scene::tsd::World world) {
    try {
        compile(std::move(world));
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "compiled";
}

TEST(ConvyorModelBuilder, RefusesWhatCannotBeBuiltWithItsMessage) {
    const Config belt{{"body", "belt"}, {"joint", "drive"}};
    // Works on a copy of the valid belt configuration, adding or overwriting keys, so each case
    // built with it differs from a working setup only in the settings it names.
    const auto with = [&](Config extra) {
        Config out = belt;
        for (auto& [k, v] : extra) out[k] = v;
        return out;
    };
    const std::vector<std::pair<Config, std::string>> cases{
        {{{"joint", "drive"}}, "body is required"},
        {{{"body", "belt"}}, "joint is required"},
        {with({{"type", "belt"}}), "Unknown conveyor type: belt"},
        {with({{"type", "Straight"}}), "Unknown conveyor type: Straight"},
        {with({{"gain", "fast"}}), "gain must be a number:fast"},
        {with({{"gain", " 1"}}), "gain must be a number: 1"},
        {with({{"gain", "1 "}}), "gain must be a number:1 "},
        {with({{"axis", "1 0"}}), "conveyor axis needs three numbers, got '1 0'"},
        {with({{"rollpos", "0 x 0"}}), "conveyor rollpos needs three numbers, got '0 x 0'"},
        {with({{"joint", "nope"}}), "Joint name: 'nope' not found in the model"},
        {with({{"body", "nope"}}), "Link id 'nope' not found in the model"},
        // Would give every contact NaN surface velocities.
        {with({{"axis", "0 0 0"}}), "conveyor 'conveyor0': axis must be a finite, nonzero vector"},
    };
    // The message is streamed as well, to identify the failing row of the table.
    for (const auto& [config, message] : cases) EXPECT_EQ(failure_of(belt_world({config})), message) << message;
}

TEST(ConvyorModelBuilder, RefusesConveyorsThatWouldFailEveryStep) {
    // Two conveyors on one body would file every contact twice.
    EXPECT_EQ(failure_of(belt_world({{{"body", "belt"}, {"joint", "drive"}}, {{"body", "belt"}, {"joint", "drive"}}})),
              "conveyor 'conveyor1': body 'belt' already carries conveyor 'conveyor0'");
    // A ball joint has no single rate to drive the surface with.
    auto ball = belt_world({{{"body", "belt"}, {"joint", "ball"}}});
    // The joint has to exist in the world, or the lookup by name would fail first and the
    // degree-of-freedom check would not be reached.
    ball.hierarchy.bodies.push_back(scene::body(scene::massive(
        scene::with_joint(scene::link("ball_link"), "ball", scene::JointType::Ball), 1.0f, Eigen::Vector3f::Constant(0.1f))));
    EXPECT_EQ(failure_of(std::move(ball)), "conveyor 'conveyor0': driving joint 'ball' must have exactly one degree of freedom");
    auto mocap = belt_world({{{"body", "belt"}, {"joint", "drive"}}});
    // belt_world puts the belt first, so body 0 is the one that carries the conveyor.
    mocap.hierarchy.bodies.at(0).mocap = true;
    EXPECT_EQ(failure_of(std::move(mocap)), "conveyor cannot be a mocap");
}

TEST(ConvyorModelBuilder, ReadsDefaultsAndNormalisesTheAxis) {
    auto world = belt_world({{{"body", "belt"}, {"joint", "drive"}},
                             {{"body", "box"}, {"joint", "drive"}, {"axis", "0 0 2 7"}, {"type", "circular"}, {"gain", "+2.5"},
                              {"rollpos", "1 2 3"}}});
    // A second slab on the belt: one record per collider, in geometry order.
    world.hierarchy.bodies.at(0).link.geoms.push_back(scene::geom(scene::ShapeType::Sphere, {0.1f, 0.0f, 0.0f}));
    // Compiling consumes the world, so the extra sphere has to be added before this point.
    scene::CompiledWorld w(compile(std::move(world)));
    const auto& conveyors = w.model.components().get<ConveyorModel>();
    ASSERT_EQ(conveyors.descs.size(), 2u);
    // The first conveyor sets just the required keys, so these four checks pin the defaults: axis
    // x, centre at the origin, gain 1 and a straight belt.
    EXPECT_EQ(conveyors.descs[0].axis, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(conveyors.descs[0].rollpos, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(conveyors.descs[0].gain, 1.0f);
    EXPECT_EQ(conveyors.descs[0].kind, ConveyorKind::Straight);
    EXPECT_EQ(conveyors.descs[1].kind, ConveyorKind::Circular);
    // Written as "+2.5" in the configuration, which covers the accepted leading plus.
    EXPECT_EQ(conveyors.descs[1].gain, 2.5f);
    const auto& low = conveyors.conveyors.conveyors;
    // Two descriptions become three low-level records: two for the belt's slab and sphere, one for
    // the box's single geometry.
    ASSERT_EQ(low.size(), 3u);
    // Both records belong to the belt and follow the order of its geometries.
    EXPECT_LT(low[0].collider, low[1].collider);
    // The text "0 0 2 7" loses its fourth number, and (0, 0, 2) is scaled to unit length.
    EXPECT_EQ(low[2].axis, Eigen::Vector3f(0.0f, 0.0f, 1.0f));
    // The centre is a position, so unlike the axis it keeps its length.
    EXPECT_EQ(low[2].rollpos, Eigen::Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(low[2].link, w.low_link("box"));
}

TEST(ConvyorModelBuilder, AWorldWithoutConveyorsGetsNothing) {
    // With an empty list belt_world adds no plug-in entry, although compile still registers the
    // builder. The component must then be absent, not present and empty, since the step stages
    // take its absence as the sign that there is nothing to do.
    const auto model = compile(belt_world({}));
    EXPECT_FALSE(model.components().contains<ConveyorModel>());
}

}  // namespace
}  // namespace conveyor_test
