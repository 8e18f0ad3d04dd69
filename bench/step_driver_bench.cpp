// One world stepped through the step driver: a two-link pendulum swinging
// on a fixed base, with its step count and cost window kept; then the same
// with eight tracking cameras and a drag on its lower link.

#include "allocation_counter.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/plugins/camera.hpp>
#include <rararerud/plugins/pickdrag.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_hl/data.hpp>

#include <benchmark/benchmark.h>

namespace {

// Two links of 1 kg and 2 kg, each with its centre of mass 0.5 below its joint. j1 turns about y
// and j2, one unit further down, about x, so the swing leaves a single plane.
constexpr std::string_view kPendulum = R"(<robot name="p"><link name="base"/>
  <link name="a"><inertial><origin xyz="0 0 -0.5"/><mass value="1"/><inertia ixx="0.02" iyy="0.02" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="b"><inertial><origin xyz="0 0 -0.5"/><mass value="2"/><inertia ixx="0.03" iyy="0.01" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="j1" type="revolute"><parent link="base"/><child link="a"/><axis xyz="0 1 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
  <joint name="j2" type="revolute"><parent link="a"/><child link="b"/><origin xyz="0 0 -1"/><axis xyz="1 0 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
</robot>)";

// The span only views the literal, which has static storage, so the bytes outlive the load.
tarquen_scene_descriptor::World pendulum() {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(kPendulum.data()), kPendulum.size());
    auto world = rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
    // Clearing the first body's free joint is what holds the base in place; `at` throws if the
    // load gave no body.
    world.hierarchy.bodies.at(0).free.reset();
    return world;
}

// The pose is set once and never restored, so the timed steps carry on the motion the 1000 untimed
// ones left. The allocation count comes from one extra step after the timed loop and covers this
// thread alone.
void run(benchmark::State& state, const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& data) {
    rararerud::simulator::set_keyframe(model, data, {.dof_pos = {0.4f, -0.3f}});
    for (int i = 0; i < 1000; ++i) rararerud::simulator::step(model, data);
    for (auto _ : state) rararerud::simulator::step(model, data);
    bench::report_allocations(state, [&] { rararerud::simulator::step(model, data); });
}

void BM_StepDriver(benchmark::State& state) {
    const auto model = rararerud::loader::SceneLoaderFromTsd{pendulum()}.try_load();
    auto data = rararerud_hl::data::make_data(model);
    run(state, model, data);
}
BENCHMARK(BM_StepDriver);

void BM_StepDriverCamerasAndDrag(benchmark::State& state) {
    using tarquen_scene_descriptor::visual::PositionTrack;
    using tarquen_scene_descriptor::visual::RotationTrack;
    auto world = pendulum();
    // Body 0's root is base, its first child a, and that one's first child b. The reference points
    // into `world`, so the cameras must be added before `world` is moved into the loader.
    auto& lower = world.hierarchy.bodies.at(0).link.children.at(0).children.at(0);
    for (int i = 0; i < 8; ++i) {
        tarquen_scene_descriptor::visual::Camera camera;
        camera.position = {0.1f * i, 0.5f, 1.0f};
        // Taking i modulo 2 and modulo 3 gives all four pairings of the two tracks: i = 0 is
        // FixedWorld with FixedLocal, 1 FixedLocal with LookAtLink, 2 FixedWorld with LookAtLink,
        // 3 FixedLocal with FixedLocal.
        camera.position_track = i % 2 ? PositionTrack::FixedLocal : PositionTrack::FixedWorld;
        camera.rotation_track = i % 3 ? RotationTrack::LookAtLink : RotationTrack::FixedLocal;
        camera.track_target = "a";
        camera.track_position_speed = 5.0f;
        camera.track_rotation_speed = 5.0f;
        lower.cameras.push_back(camera);
    }
    const auto model = rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
    auto data = rararerud_hl::data::make_data(model);
    rararerud::plugins::pickdrag::PickDrager drag;
    // The lower link is found as the last one in the built scene, not by name, so this relies on b
    // staying last.
    const std::uint64_t link = model.components().get<rararerud_core::model::scene::LowPhyScene>().links.size() - 1;
    drag.link = link;
    // The same offset as b's centre of mass in the URDF.
    drag.local_anchor = {0, 0, -0.5f};
    drag.path.rebuild_from(model.components().get<rararerud_core::model::scene::LowPhyScene>(), link, false);
    drag.target = {0.5f, 0.2f, -1.0f};
    // Inserted before `run`, so the warm-up steps already carry the drag.
    data.components.insert(std::move(drag));
    run(state, model, data);
}
BENCHMARK(BM_StepDriverCamerasAndDrag);


}  // namespace

BENCHMARK_MAIN();
