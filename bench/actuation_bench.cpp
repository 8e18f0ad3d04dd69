// One step of the 27-DOF humanoid with 20 position servos, 2 tendons and
// 2 welds, against the bare humanoid (target: at most 20 % more per step, no
// allocation in a warmed-up step); and the welded humanoid standing on the
// ground, whose contacts and welds take one mass-matrix factor.

#include "allocation_counter.hpp"

#include "example_scenes/humanoid_world.hpp"

#include <rararerud_actuator/builder.hpp>
#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_equality/builder.hpp>
#include <rararerud_sites/builder.hpp>
#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_tendon/builder.hpp>

#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/sim/world.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace act = tsd::actuator;

act::Actuator servo(const std::string& joint, std::array<float, 6> gear) {
    act::Actuator out;
    out.target.value = act::ActuatorTarget::Joint{joint};
    out.actuator_type.value = act::ActuatorType::Position{{100.0f, 5.0f, act::DampingType::Kv, 0.0f}};
    out.gear = gear;
    return out;
}

tsd::tendon::JointTendon coupling(const std::string& a, const std::string& b) {
    tsd::tendon::JointTendon out;
    out.joints = {{a, 1.0f}, {b, -1.0f}};
    out.spring = tsd::force::StiffnessDamping{20.0f, 1.0f};
    return out;
}

/// 14 servos on the five ball joints (one per axis, but the torso's last),
/// 6 on the hinges; 2 tendons coupling the left and right limbs; each foot
/// welded to its shank unless `welds` is false.
tsd::World actuated_humanoid(bool welds = true) {
    tsd::World world = example_scenes::humanoid_world();
    for (const char* ball : {"torso", "left_upper_arm", "right_upper_arm", "left_thigh", "right_thigh"}) {
        for (int axis = 0; axis < 3; ++axis) {
            if (std::string(ball) == "torso" && axis == 2) continue;
            std::array<float, 6> gear{0, 0, 0, 0, 0, 0};
            gear[axis] = 1.0f;
            world.actuators.push_back(servo(std::string(ball) + "_joint", gear));
        }
    }
    for (const char* hinge : {"left_forearm", "right_forearm", "left_shank", "right_shank"}) {
        world.actuators.push_back(servo(std::string(hinge) + "_joint", {1, 0, 0, 0, 0, 0}));
    }
    world.actuators.push_back(servo("left_foot_joint", {1, 0, 0, 0, 0, 0}));
    world.tendon_set.joint_tendons = {coupling("left_forearm_joint", "right_forearm_joint"),
                                      coupling("left_shank_joint", "right_shank_joint")};
    for (const char* side : {"left", "right"}) {
        if (!welds) break;
        tsd::constraint::EqualityWeld weld;
        weld.weld_type.value = tsd::constraint::WeldConstraintType::LinkAnchor{std::string(side) + "_foot",
                                                                               std::string(side) + "_shank",
                                                                               Eigen::Vector3f(0, 0, -0.4f), std::nullopt, 1.0f};
        world.equality_constraint_set.welds.push_back(weld);
    }
    return world;
}

rararerud_core::model::Model compile(tsd::World world, bool actuated, bool contacts = false) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    if (contacts) {
        plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
        plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    }
    if (actuated) {
        plugins.add(rararerud_sites::builder::CompileSites{});
        plugins.add(rararerud_equality::builder::EqualityConstraintsBuilder{});
        plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
        plugins.add(rararerud_actuator::builder::ActuatorModelBuilder{});
    }
    return rararerud_hl::tsd2model::compile_loaded(world, {}, std::move(plugins), {});
}

void run_steps(benchmark::State& state, rararerud_core::model::Model model, int warm_steps = 20) {
    rararerud_core::sim::World world(model, model.components().get<rararerud_hl::pipeline::Pipelines>().step);
    world.state = rararerud_hl::data::make_data(model);
    if (auto* data = world.state.components.find_mut<rararerud_actuator::low::data::ActuatorData>()) {
        for (std::size_t i = 0; i < data->ctrls.size(); ++i) data->ctrls[i] = 0.1f * static_cast<float>(i % 3);
    }
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    for (int i = 0; i < warm_steps; ++i) world.step(*scratch);
    bench::report_allocations(state, [&] { world.step(*scratch); });
    for (auto _ : state) world.step(*scratch);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareHumanoidStep(benchmark::State& state) { run_steps(state, compile(example_scenes::humanoid_world(), false)); }
void BM_ActuatedHumanoidStep(benchmark::State& state) { run_steps(state, compile(actuated_humanoid(), true)); }
/// The same without the welds: what the servos and tendons cost alone.
void BM_ActuatedHumanoidNoWeldsStep(benchmark::State& state) { run_steps(state, compile(actuated_humanoid(false), true)); }
/// The welded humanoid after a second on the ground, its feet in contact.
void BM_ActuatedHumanoidOnGroundStep(benchmark::State& state) {
    run_steps(state, compile(actuated_humanoid(), true, true), 500);
}

BENCHMARK(BM_BareHumanoidStep);
BENCHMARK(BM_ActuatedHumanoidStep);
BENCHMARK(BM_ActuatedHumanoidNoWeldsStep);
BENCHMARK(BM_ActuatedHumanoidOnGroundStep);

}  // namespace

BENCHMARK_MAIN();
