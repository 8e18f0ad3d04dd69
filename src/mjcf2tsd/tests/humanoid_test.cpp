#include "support.hpp"
#include "contact_support.hpp"

#include <rararerud_collision/low/data.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;

const std::filesystem::path kHumanoid = std::filesystem::path(MJCF_FIXTURES) / "humanoid.xml";

std::string humanoid_text() {
    const common_compiler::Bytes bytes = common_compiler::read_to_buf(kHumanoid);
    return std::string(bytes.begin(), bytes.end());
}

TEST(MjcfHumanoid, LoadsFromAFileAndFromAString) {
    common_compiler::MockAsyncLoader loader;
    const tsd::World from_file = mjcf2tsd::compile_from_buf(humanoid_text(), kHumanoid, loader);
    const tsd::World from_string = compile(humanoid_text());
    EXPECT_EQ(from_file.source_path, kHumanoid);
    EXPECT_EQ(from_file.name, "humanoid");
    EXPECT_EQ(from_file.actuators, from_string.actuators);
    EXPECT_EQ(from_file.actuators.size(), 7u);
    EXPECT_EQ(from_file.tendon_set.joint_tendons.size(), 1u);
    EXPECT_EQ(from_file.collision_ignores.link_pairs.size(), 3u);
    EXPECT_EQ(from_file.keyframes.at(0).dof_pos.at(6), 1.0F);
    EXPECT_EQ(from_file.hierarchy.geoms.at(0).shape, tsd::multibody::geom::ShapeType::InfinitePlane);
}

TEST(MjcfHumanoid, StepsFromItsKeyframeAndLandsOnTheFloor) {
    const tsd::World world = compile(humanoid_text());
    rararerud_hl::testing::CompiledWorld sim = with_contacts(world);
    const std::vector<float>& key = world.keyframes.at(0).dof_pos;
    ASSERT_EQ(sim.dofs().pos.size(), key.size());
    std::copy(key.begin(), key.end(), sim.dofs().pos.begin());
    float lowest = key[2];
    for (int step = 0; step < 1000; ++step) {
        sim.step();
        lowest = std::min(lowest, sim.dofs().pos[2]);
    }
    for (float value : sim.dofs().pos) ASSERT_TRUE(std::isfinite(value));
    // The torso centre never sinks to the floor: the body rests on it.
    EXPECT_GT(lowest, 0.05F);
    EXPECT_LT(sim.dofs().pos[2], 1.3F);
}

// Lying on its back, once it has settled for 30 s, the humanoid's torso moves
// less than 0.2 mm in each 10 s of the next minute and does not sink. Its
// friction rows give way by their softness times their impulse each step:
// it creeps 0.06 mm per 10 s, and past 0.2 mm with ten times their
// softness.
TEST(MjcfHumanoid, LyingOnItsBackStaysPut) {
    const tsd::World world = compile(humanoid_text());
    rararerud_hl::testing::CompiledWorld sim = with_contacts(world);
    std::vector<float> pose = world.keyframes.at(0).dof_pos;
    // Low over the floor, turned a quarter turn about y: the chest faces up.
    pose[2] = 0.25F;
    pose[3] = std::sqrt(0.5F);
    pose[4] = 0.0F;
    pose[5] = -std::sqrt(0.5F);
    pose[6] = 0.0F;
    std::copy(pose.begin(), pose.end(), sim.dofs().pos.begin());
    sim.step(15000);
    const auto torso = [&] { return Eigen::Vector3f(sim.dofs().pos[0], sim.dofs().pos[1], sim.dofs().pos[2]); };
    const Eigen::Vector3f settled = torso();
    EXPECT_LT(settled.z(), 0.15F);
    Eigen::Vector3f last = settled;
    for (int window = 0; window < 6; ++window) {
        sim.step(5000);
        EXPECT_LT((torso() - last).norm(), 2e-4F) << "10 s window " << window;
        last = torso();
    }
    EXPECT_LT(std::abs(last.z() - settled.z()), 2e-4F);
}

/// The number of the humanoid's contacts that take part in the solve.
std::size_t active_contacts(const rararerud_hl::testing::CompiledWorld& sim) {
    return sim.world.state.components.get<rararerud_collision::low::data::ContactData>().set.active_contacts.size();
}

// Started at zero speed from its key frame "test" (lying on its back, as it
// settled there), the humanoid rests: for 100 s its torso stays within 1 mm
// of where it started and it touches the floor at the same contacts, under
// either solver.
TEST(MjcfHumanoid, RestingFromItsTestKeyFrameKeepsItsPoseAndItsContacts) {
    for (const tsd::physics::SolverType solver : {tsd::physics::SolverType::PGS, tsd::physics::SolverType::Newton}) {
        SCOPED_TRACE(solver == tsd::physics::SolverType::PGS ? "PGS" : "Newton");
        tsd::World world = compile(humanoid_text());
        world.simulate_option.solver_type = solver;
        const auto key = std::find_if(world.keyframes.begin(), world.keyframes.end(),
                                      [](const tsd::keyframe::Keyframe& k) { return k.name == "test"; });
        ASSERT_NE(key, world.keyframes.end());
        rararerud_hl::testing::CompiledWorld sim = with_contacts(world);
        std::copy(key->dof_pos.begin(), key->dof_pos.end(), sim.dofs().pos.begin());
        const auto torso = [&] { return Eigen::Vector3f(sim.dofs().pos[0], sim.dofs().pos[1], sim.dofs().pos[2]); };
        const Eigen::Vector3f start = torso();
        sim.step();
        const std::size_t contacts = active_contacts(sim);
        EXPECT_GE(contacts, 5u);
        float farthest = 0.0F;
        std::size_t fewest = contacts, most = contacts;
        for (int step = 1; step < 50000; ++step) {
            sim.step();
            farthest = std::max(farthest, (torso() - start).norm());
            fewest = std::min(fewest, active_contacts(sim));
            most = std::max(most, active_contacts(sim));
        }
        fmt::print("humanoid resting from key frame \"test\", {}: torso moved at most {:.4f} mm, {} to {} contacts\n",
                   solver == tsd::physics::SolverType::PGS ? "PGS" : "Newton", farthest * 1e3F, fewest, most);
        EXPECT_LT(farthest, 1e-3F);
        EXPECT_EQ(fewest, contacts);
        EXPECT_EQ(most, contacts);
    }
}

TEST(MjcfHumanoid, UnsupportedElementsAreRefusedOrWarned) {
    std::string composite = humanoid_text();
    composite.replace(composite.find("</worldbody>"), 0, "<composite type=\"grid\" count=\"2 2 1\"/>");
    try {
        compile(composite);
        ADD_FAILURE();
    } catch (const common_compiler::LoadError& error) {
        EXPECT_TRUE(std::holds_alternative<common_compiler::LoadError::Parse>(error.value()));
    }
    std::string unknown = humanoid_text();
    unknown.replace(unknown.find("<freejoint"), 0, "<geom type=\"sphere\" size=\"0.01\" frobnicate=\"1\"/>");
    vorrik_log::testing::LogCapture capture("mjcf_parser");
    compile(unknown);
    EXPECT_EQ(capture.messages().size(), 1u);
    EXPECT_THAT(capture.messages(), ::testing::Contains(HasSubstr("frobnicate")));
}

}  // namespace
