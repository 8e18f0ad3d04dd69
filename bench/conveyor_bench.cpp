// One step of 16 boxes resting on a slab: still, carried by a conveyor
// belt, and each held down by an adhesion actuator. What the surface
// velocities and the adhesion forces add per step, and that a warmed-up
// step allocates nothing.

#include "allocation_counter.hpp"

#include <rararerud_actuator/builder.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_broadphase/impls/builder.hpp>
#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/builder.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_conveyor/builder.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/sim/world.hpp>
#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_tendon/builder.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace tsd = tarquen_scene_descriptor;

// Picks what is added to an otherwise equal scene: nothing for Still, one plugin instance on the
// slab for Conveyor, sixteen actuators for Adhesion, one per box. A difference in step time
// between the benchmarks therefore comes from the added feature.
enum class Surface { Still, Conveyor, Adhesion };

// The size is given as half extents, so 0.1 makes a box 0.2 across, and the position is that of
// its centre.
tsd::multibody::geom::Geometry box_geom(const std::array<float, 3>& half, const Eigen::Vector3f& at) {
    tsd::multibody::geom::Geometry out;
    out.shape = tsd::multibody::geom::ShapeType::Box;
    out.size = half;
    out.position = at;
    out.margin = 0.002f;
    return out;
}

tsd::World boxes(Surface surface) {
    tsd::World world;
    world.simulate_option.timestep = 0.002f;
    tsd::multibody::Link slab;
    slab.name = "belt";
    // A centre at -0.05 with a half height of 0.05 puts the top face at z = 0. The slab gets no
    // joints and no free joint, so it stays in place.
    slab.geoms.push_back(box_geom({4.0f, 4.0f, 0.05f}, {0.0f, 0.0f, -0.05f}));
    world.hierarchy.bodies.push_back({slab, false, std::nullopt});
    // Has no geometry, so it touches nothing. It is added for each surface to keep the bodies
    // equal, though only the conveyor refers to its joint.
    tsd::multibody::Link drive;
    drive.name = "drive_link";
    drive.joints.push_back({});
    drive.joints.back().name = "drive";
    drive.joints.back().axis = Eigen::Vector3f::UnitZ();
    drive.inertial.mass = 1.0f;
    drive.inertial.diag_inertia = Eigen::Vector3f::Constant(1000.0f);
    world.hierarchy.bodies.push_back({drive, false, std::nullopt});
    for (int i = 0; i < 16; ++i) {
        tsd::multibody::Link box;
        box.name = "box" + std::to_string(i);
        // A 4 by 4 grid with 0.5 between centres: i = 6 gives x = 0.5 * 2 - 0.75 = 0.25 and y =
        // 0.5 * 1 - 0.75 = -0.25. At z = 0.1 the bottom face starts level with the slab's top.
        box.local_translation = Eigen::Vector3f(0.5f * static_cast<float>(i % 4) - 0.75f, 0.5f * static_cast<float>(i / 4) - 0.75f, 0.1f);
        box.geoms.push_back(box_geom({0.1f, 0.1f, 0.1f}, Eigen::Vector3f::Zero()));
        box.inertial.mass = 1.0f;
        // Solid cube inertia, m * s^2 / 6: 1 * 0.2^2 / 6 = 1/150.
        box.inertial.diag_inertia = Eigen::Vector3f::Constant(1.0f / 150.0f);
        world.hierarchy.bodies.push_back({box, false, tsd::multibody::FreeJoint{std::nullopt, 0.0f, 0.0f}});
        if (surface == Surface::Adhesion) {
            tsd::actuator::Actuator glue;
            glue.target.value = tsd::actuator::ActuatorTarget::Link{*box.name};
            glue.actuator_type.value = tsd::actuator::ActuatorType::Adhesion{20.0f};
            world.actuators.push_back(glue);
        }
    }
    if (surface == Surface::Conveyor) {
        auto& plugin = world.extension.plugins[std::string(rararerud_conveyor::kConveyorPluginName)];
        plugin.name = std::string(rararerud_conveyor::kConveyorPluginName);
        // The body and joint are found by name, so these strings must match the slab and drive
        // joint above.
        plugin.instances.push_back({"belt", {{"body", "belt"}, {"joint", "drive"}, {"gain", "0.5"}}});
    }
    return world;
}

void run_steps(benchmark::State& state, Surface surface) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    // The same five builders are registered for each surface, so only the scene differs between
    // runs.
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
    plugins.add(rararerud_actuator::builder::ActuatorModelBuilder{});
    plugins.add(rararerud_conveyor::ConvyorModelBuilder{});
    tsd::World scene = boxes(surface);
    rararerud_core::model::Model model = rararerud_hl::tsd2model::compile_loaded(scene, {}, std::move(plugins), {});
    rararerud_core::sim::World world(model, model.components().get<rararerud_hl::pipeline::Pipelines>().step);
    world.state = rararerud_hl::data::make_data(model);
    // Has to follow make_data, whose result replaces the whole state and with it any controls set
    // earlier. The pointer is null if the state holds no actuator data.
    if (auto* data = world.state.components.find_mut<rararerud_actuator::low::data::ActuatorData>()) {
        for (float& c : data->ctrls) c = 1.0f;
    }
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    // Settled boxes, and on the belt boxes already carried.
    for (int i = 0; i < 200; ++i) world.step(*scratch);
    // Counted after 200 steps, or 0.4 s of simulated time, and outside the timed loop. The timed
    // steps then carry on from the same world.
    bench::report_allocations(state, [&] { world.step(*scratch); });
    for (auto _ : state) world.step(*scratch);
}

void BM_BoxesOnStillSlab(benchmark::State& state) { run_steps(state, Surface::Still); }
void BM_BoxesOnConveyor(benchmark::State& state) { run_steps(state, Surface::Conveyor); }
void BM_BoxesHeldByAdhesion(benchmark::State& state) { run_steps(state, Surface::Adhesion); }

BENCHMARK(BM_BoxesOnStillSlab);
BENCHMARK(BM_BoxesOnConveyor);
BENCHMARK(BM_BoxesHeldByAdhesion);

}  // namespace

BENCHMARK_MAIN();
