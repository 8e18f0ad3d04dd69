/*
 * Runs the converter on real files in a temporary directory and checks that one robot gives the
 * same world as a flat text file, as composed layers and as a binary crate. The worlds are reduced
 * to lines of text for comparison, so a mismatch shows which link, joint or asset differs. Two
 * tests also step the result in the simulator and require finite positions and velocities. The
 * remaining ones cover warnings, a missing file and the recorded source path.
 */
#include "test_support/usd/robot_usda.hpp"
#include "test_support/usd/mesh_robot.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "test_support/world_scene.hpp"
#include "usd2tsd/convert.hpp"

#include <gtest/gtest.h>
#include <vorrik_log/testing/log_capture.hpp>

#include <fmt/ranges.h>

#include <fstream>

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>

namespace {

namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;

class CompileFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() / fmt::format("usd2tsd-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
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
            // Default formatting of a float gives the shortest text that reads back as the same
            // value, so equal lines mean equal numbers. An unset mass shows as -1, and the link
            // must have a name.
            lines.push_back(fmt::format("{} {} {} {} {}", *link->name, link->local_translation.x(),
                                        link->local_translation.z(), link->inertial.mass.value_or(-1),
                                        link->joints.size()));
            for (const auto& joint : link->joints)
                lines.push_back(fmt::format("  {} {} {} {}", joint.axis.y(), joint.pos_limit.lower, joint.pos_limit.upper,
                                            joint.name.value_or("")));
        }
    return lines;
}

/// `world` with the principal moments `moment` on every link of its first body.
tsd::World with_inertia(tsd::World world, float moment) {
    // The world is taken by value, so the caller's copy keeps its inertias. The stack of pointers
    // stays valid because the walk changes no list of children.
    std::vector<tsd::multibody::Link*> pending{&world.hierarchy.bodies[0].link};
    while (!pending.empty()) {
        auto* link = pending.back();
        pending.pop_back();
        link->inertial.diag_inertia = Eigen::Vector3f::Constant(moment);
        for (auto& child : link->children) pending.push_back(&child);
    }
    return world;
}

/// The geometries of every link and the catalogue's meshes and materials.
std::vector<std::string> geometry_summary(const tsd::World& world) {
    std::vector<std::string> lines;
    for (const auto& body : world.hierarchy.bodies)
        for (const auto* link : body.link.iter_links())
            for (const auto& geom : link->geoms)
                lines.push_back(fmt::format("{} {} {} {} {} {} {}", *link->name, geom.name.value_or(""),
                                            static_cast<int>(geom.shape), geom.mesh.value_or(""),
                                            geom.visual.material.value_or(""), geom.collision_mask.collide_group,
                                            fmt::join(geom.size, ",")));
    for (const auto& [name, asset] : world.assets.meshes) {
        // This get throws for a mesh that is not held as a buffer, so the summary also requires
        // converted meshes to be embedded in the world.
        const auto& data = std::get<tsd::assets::MeshSource::Buffer>(asset.source.value).data;
        lines.push_back(fmt::format("mesh {} {} {}", name, data.vertices.size(), data.triangles->size()));
    }
    for (const auto& [name, material] : world.assets.materials)
        lines.push_back(fmt::format("material {} {}", name, fmt::join(material.color.rgba, ",")));
    return lines;
}

TEST_F(CompileFile, TheRobotWithMeshesAndMaterialsConvertsAlikeAndSteps) {
    const std::string flat_text = usd2tsd::testing::mesh_robot_usda(30, 2, 4);
    const auto flat = usd2tsd::convert::compile_file(write("robot_flat.usda", flat_text));
    // The meshes go into the geometry layer alone, so the composed robot matches the flat one just
    // when that layer is brought in correctly.
    for (const auto& [name, text] : usd_fixtures::robot_usda(30).composed)
        write(name, name == "robot_geometry.usda" ? usd2tsd::testing::with_meshes(text, 2, 4, "/Geometry") : text);
    const auto composed = usd2tsd::convert::compile_file(dir_ / "robot.usda");
    // Binary mode keeps the crate's bytes free of newline translation.
    std::ofstream(dir_ / "robot_flat.usdc", std::ios::binary) << usd_fixtures::usda_to_usdc(flat_text);
    const auto crate = usd2tsd::convert::compile_file(dir_ / "robot_flat.usdc");

    const auto& world = flat.world;
    const auto lines = geometry_summary(world);
    // Per link: the capsule collider, the two subsets of the mesh and the box visual.
    EXPECT_EQ(world.hierarchy.bodies[0].link.geoms.size(), 4u);
    // Two subsets on each of the 30 links make 60 mesh assets, while the materials are shared by
    // the links.
    EXPECT_EQ(world.assets.meshes.size(), 60u);
    EXPECT_EQ(world.assets.materials.size(), 2u);
    // The key holds a prim path and no file name, which is what lets the summaries of three
    // differently named files be equal.
    const auto& red = world.assets.materials.at(".#/Robot/Looks/Red/preview");
    EXPECT_EQ(red.color.rgba, (std::array<float, 4>{0.8f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(*world.hierarchy.bodies[0].link.geoms[1].visual.material, ".#/Robot/Looks/Red/preview");
    EXPECT_EQ(summary(crate.world), summary(world));
    EXPECT_EQ(geometry_summary(crate.world), lines);
    EXPECT_EQ(summary(composed.world), summary(world));
    EXPECT_EQ(geometry_summary(composed.world), lines);

    // Loaded through the front end and compiled with every plug-in: drives,
    // contacts, mesh assets. The drives (5729.58 per radian) are stable with
    // unit moments and a 1 ms step, which the file is given.
    std::string stable = flat_text;
    const std::string mass = "float physics:mass = 1.5\n", moments = "float3 physics:diagonalInertia = (1, 1, 1)\n        ";
    // The moments are inserted in front of each mass line. The position then skips both texts;
    // otherwise the same mass line would be found again and the loop would not end.
    for (std::size_t at = 0; (at = stable.find(mass, at)) != std::string::npos; at += moments.size() + mass.size())
        stable.insert(at, moments);
    const std::string scene = "def PhysicsScene \"PhysicsScene\" {\n";
    // If the scene's opening line were not in the text, find would give npos and replace would
    // throw, so a changed fixture can't pass unnoticed. The rate of 1000 gives the 1 ms step.
    stable.replace(stable.find(scene), scene.size(),
                   "def PhysicsScene \"PhysicsScene\" (\n        prepend apiSchemas = [\"PhysxSceneAPI\"]\n    ) {\n"
                   "        uint physxScene:timeStepsPerSecond = 1000\n");
    const auto model = rararerud::loader::SceneLoaderFromFile{write("robot_stable.usda", stable)}.try_load();
    auto state = rararerud_hl::data::make_data(model);
    // A thousand steps of 1 ms cover one second, time enough for an unstable drive to grow past
    // the float range.
    for (int i = 0; i < 1000; ++i) rararerud::simulator::step(model, state);
    const auto& dofs = state.components.get<rararerud_core::data::kinematics::DofKinematics>();
    for (const float value : dofs.pos) ASSERT_TRUE(std::isfinite(value));
    for (const float value : dofs.vel) ASSERT_TRUE(std::isfinite(value));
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
    // A tree of 30 links has 29 joints, each with its own actuator.
    ASSERT_EQ(world.actuators.size(), 29u);
    // Angular stiffness is authored per degree and converted to per radian: 100 * 180 / pi =
    // 5729.58.
    EXPECT_NEAR(std::get<tsd::actuator::ActuatorType::Position>(world.actuators[0].actuator_type.value).value.kp,
                5729.58, 0.01);
    EXPECT_EQ(world.simulate_option.gravity, (std::array<float, 3>{0, 0, -9.81f}));
    EXPECT_EQ(summary(composed.world), summary(world));
    // The summaries leave the actuators out, so these are compared directly.
    EXPECT_EQ(composed.world.actuators, world.actuators);
    EXPECT_EQ(summary(crate.world), summary(world));
    EXPECT_EQ(crate.world.actuators, world.actuators);

    // The fixture authors masses only, so each link is given an inertia
    // before it is compiled.
    auto inertial = with_inertia(world, 0.01f);
    rararerud_hl::testing::CompiledWorld stepped(rararerud_hl::testing::compile_world(inertial));
    stepped.step(1000);
    for (const float value : stepped.dofs().pos) ASSERT_TRUE(std::isfinite(value));
    for (const float value : stepped.dofs().vel) ASSERT_TRUE(std::isfinite(value));
}

TEST_F(CompileFile, GeometryIsConvertedWithoutAWarning) {
    // The capture must be in place before the conversion, or a warning could be missed and the
    // empty list would prove nothing.
    const vorrik_log::testing::LogCapture capture("usd2tsd");
    ASSERT_TRUE(capture.installed());
    const auto world =
        usd2tsd::convert::compile_file(write("robot_flat.usda", usd_fixtures::robot_usda(3).flat)).world;
    EXPECT_TRUE(capture.messages().empty());
    const auto& geoms = world.hierarchy.bodies.at(0).link.geoms;
    ASSERT_EQ(geoms.size(), 2u);
    EXPECT_EQ(*geoms[0].name, "/Robot/Link_0/collider");
    EXPECT_EQ(geoms[0].shape, tsd::multibody::geom::ShapeType::Capsule);
    // A capsule fills two of the three sizes, and the last stays zero.
    EXPECT_EQ(geoms[0].size, (std::array<float, 3>{0.05f, 0.2f, 0.0f}));
    // The group mask separates the two geometries: all bits set for the collider, none for the
    // visual below.
    EXPECT_EQ(geoms[0].collision_mask.collide_group, 0xFFFFFFFFu);
    EXPECT_EQ(*geoms[1].name, "/Robot/Link_0/visual");
    EXPECT_EQ(geoms[1].shape, tsd::multibody::geom::ShapeType::Box);
    EXPECT_EQ(geoms[1].collision_mask.collide_group, 0u);
}

TEST_F(CompileFile, AMissingFileFailsWithTheFileSystemError) {
    // The file system's own exception reaches the caller; it is not replaced by the converter's
    // error.
    EXPECT_THROW(usd2tsd::convert::compile_file(dir_ / "missing.usda"), fs::filesystem_error);
}

TEST_F(CompileFile, SourcePathStaysAsPassed) {
    write("robot_flat.usda", usd_fixtures::robot_usda(2).flat);
    const fs::path previous = fs::current_path();
    // A bare file name resolves against the working directory, so the test moves there. That
    // directory belongs to the whole process and is put back before the check and before TearDown
    // removes the folder.
    fs::current_path(dir_);
    const auto compiled = usd2tsd::convert::compile_file("robot_flat.usda");
    fs::current_path(previous);
    // The path stays relative and is not made absolute.
    EXPECT_EQ(compiled.world.source_path, fs::path("robot_flat.usda"));
}

}  // namespace
