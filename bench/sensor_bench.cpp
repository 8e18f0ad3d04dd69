// The step of the 27-DOF humanoid resting on the ground, with a frame sensor
// per link, a joint sensor per joint, four touch sensors and a subtree
// sensor, against the same scene without sensors.

#include "allocation_counter.hpp"

#include "example_scenes/humanoid_world.hpp"

#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_sensors/builder.hpp>
#include <rararerud_sites/builder.hpp>

#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/sim/world.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace tsd = tarquen_scene_descriptor;

// Times the step of a settled humanoid with and without sensors. The scene description is edited
// first: a recursive walk down the link tree names the joints, puts pads on some links and records
// sensors that refer to these parts by name. The edited scene is then compiled into a model, which
// supplies the step pipeline, the state and the scratch data of the timed loop.
void add_link_sensors(tsd::multibody::Link& link, tsd::sensor::SensorSet& sensors) {
    const std::string name = *link.name;
    sensors.frame.push_back({name + "_pos", {tsd::sensor::ObjectType::Link{name}}, {tsd::sensor::FrameSensorRef::World{}},
                             tsd::sensor::FrameSensorType::FramePos});
    // The sensor finds its joint by name, so the joint is renamed first. Names stay distinct as
    // long as a link has at most one joint.
    for (auto& joint : link.joints) {
        joint.name = name + "_joint";
        sensors.joint.push_back({*joint.name, *joint.name, tsd::sensor::JointSensorType::JointPos});
    }
    // A substring match: a link named left_foot gets the site left_foot_pad and the sensor
    // left_foot_pad_touch.
    if (name.find("foot") != std::string::npos || name.find("forearm") != std::string::npos) {
        tsd::multibody::site::Site pad;
        pad.name = name + "_pad";
        pad.size = {0.1f, 0.0f, 0.0f};
        link.sites.push_back(pad);
        sensors.touch.push_back({*pad.name + "_touch", *pad.name});
    }
    for (auto& child : link.children) add_link_sensors(child, sensors);
}

void add_sensors(tsd::World& world) {
    // Only the first body's tree is walked, so the scene must have at least one body.
    add_link_sensors(world.hierarchy.bodies[0].link, world.sensors);
    world.sensors.subtree.push_back({"com", "pelvis", tsd::sensor::SubtreeSensorType::Com});
}

rararerud_core::model::Model compiled(bool with_sensors) {
    tsd::World world = example_scenes::humanoid_world();
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    plugins.add(rararerud_sites::builder::CompileSites{});
    plugins.add(rararerud_sensors::builder::SensorModelBuilder{});
    // Sensors must be in the scene before it is compiled. The plugins are registered in both
    // cases, so only the scene differs.
    if (with_sensors) add_sensors(world);
    return rararerud_hl::tsd2model::compile_loaded(world, {}, std::move(plugins), {});
}

void BM_RestingHumanoidStep(benchmark::State& st) {
    const auto model = compiled(st.range(0) != 0);
    rararerud_core::sim::World world(model, model.components().get<rararerud_hl::pipeline::Pipelines>().step);
    world.state = rararerud_hl::data::make_data(model);
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    // Settles the contacts and warms the buffers, so that neither the allocation count nor the
    // timing sees the start.
    for (int i = 0; i < 500; ++i) world.step(*scratch);
    st.counters["allocations"] = static_cast<double>(bench::count_allocations([&] { world.step(*scratch); }));
    for (auto _ : st) world.step(*scratch);
    st.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RestingHumanoidStep)->ArgName("sensors")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
