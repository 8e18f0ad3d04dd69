#include "fixtures/robot_usda.hpp"
#include "support/crate_writer.hpp"
#include "support/world_scene.hpp"
#include "usd2tsd/convert.hpp"

#include <gtest/gtest.h>
#include <vorrik_log/testing/log_capture.hpp>

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;

class CompileFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / fmt::format("usd2tsd-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    fs::path dir_;
};

/// What two conversions of the same robot must share.
std::vector<std::string> summary(const tsd::World& world) {
    std::vector<std::string> lines;
    for (const auto& body : world.hierarchy.bodies)
        for (const auto* link : body.link.iter_links()) {
            lines.push_back(fmt::format("{} {} {} {} {}", *link->name, link->local_translation.x(),
                                        link->local_translation.z(), link->inertial.mass.value_or(-1),
                                        link->joints.size()));
            for (const auto& joint : link->joints)
                lines.push_back(fmt::format("  {} {} {} {}", joint.axis.y(), joint.pos_limit.lower, joint.pos_limit.upper,
                                            joint.name.value_or("")));
        }
    return lines;
}

TEST_F(CompileFile, TheRobotConvertsAlikeFlatAndComposed) {
    const auto robot = usd_fixtures::robot_usda(30);
    const auto flat = usd2tsd::convert::compile_file(write("robot_flat.usda", robot.flat));
    for (const auto& [name, text] : robot.composed) write(name, text);
    const auto composed = usd2tsd::convert::compile_file(dir_ / "robot.usda");
    std::ofstream(dir_ / "robot_flat.usdc", std::ios::binary) << usd_fixtures::usda_to_usdc(robot.flat);
    const auto crate = usd2tsd::convert::compile_file(dir_ / "robot_flat.usdc");

    const auto& world = flat.world;
    ASSERT_EQ(world.hierarchy.bodies.size(), 1u);
    EXPECT_EQ(world.hierarchy.bodies[0].link.iter_links().size(), 30u);
    ASSERT_EQ(world.actuators.size(), 29u);
    EXPECT_NEAR(std::get<tsd::actuator::ActuatorType::Position>(world.actuators[0].actuator_type.value).value.kp,
                5729.58, 0.01);
    EXPECT_EQ(world.simulate_option.gravity, (std::array<float, 3>{0, 0, -9.81f}));
    EXPECT_EQ(summary(composed.world), summary(world));
    EXPECT_EQ(composed.world.actuators, world.actuators);
    EXPECT_EQ(summary(crate.world), summary(world));
    EXPECT_EQ(crate.world.actuators, world.actuators);

    // The fixture authors masses only and its colliders are not converted
    // yet, so each link is given an inertia before it is compiled.
    auto inertial = world;
    std::vector<tsd::multibody::Link*> pending{&inertial.hierarchy.bodies[0].link};
    while (!pending.empty()) {
        auto* link = pending.back();
        pending.pop_back();
        link->inertial.diag_inertia = Eigen::Vector3f(0.01f, 0.01f, 0.01f);
        for (auto& child : link->children) pending.push_back(&child);
    }
    rararerud_hl::testing::CompiledWorld stepped(rararerud_hl::testing::compile_world(inertial));
    stepped.step(1000);
    for (const float value : stepped.dofs().pos) ASSERT_TRUE(std::isfinite(value));
    for (const float value : stepped.dofs().vel) ASSERT_TRUE(std::isfinite(value));
}

TEST_F(CompileFile, GeometryIsLeftOutWithOneWarning) {
    const vorrik_log::testing::LogCapture capture("usd2tsd");
    ASSERT_TRUE(capture.installed());
    usd2tsd::convert::compile_file(write("robot_flat.usda", usd_fixtures::robot_usda(3).flat));
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("USD geometry and materials are not converted by this build yet: ")) << messages[0];
}

TEST_F(CompileFile, AMissingFileFailsWithTheFileSystemError) {
    EXPECT_THROW(usd2tsd::convert::compile_file(dir_ / "missing.usda"), fs::filesystem_error);
}

TEST_F(CompileFile, SourcePathStaysAsPassed) {
    write("robot_flat.usda", usd_fixtures::robot_usda(2).flat);
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    const auto compiled = usd2tsd::convert::compile_file("robot_flat.usda");
    fs::current_path(previous);
    EXPECT_EQ(compiled.world.source_path, fs::path("robot_flat.usda"));
}

}  // namespace
