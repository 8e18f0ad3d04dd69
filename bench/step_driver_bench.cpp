// One world stepped through the step driver: a two-link pendulum swinging
// on a fixed base, with its step count and cost window kept.

#include "allocation_counter.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_hl/data.hpp>

#include <benchmark/benchmark.h>

namespace {

constexpr std::string_view kPendulum = R"(<robot name="p"><link name="base"/>
  <link name="a"><inertial><origin xyz="0 0 -0.5"/><mass value="1"/><inertia ixx="0.02" iyy="0.02" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="b"><inertial><origin xyz="0 0 -0.5"/><mass value="2"/><inertia ixx="0.03" iyy="0.01" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="j1" type="revolute"><parent link="base"/><child link="a"/><axis xyz="0 1 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
  <joint name="j2" type="revolute"><parent link="a"/><child link="b"/><origin xyz="0 0 -1"/><axis xyz="1 0 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
</robot>)";

void BM_StepDriver(benchmark::State& state) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(kPendulum.data()), kPendulum.size());
    auto world = rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
    world.hierarchy.bodies.at(0).free.reset();
    const auto model = rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
    auto data = rararerud_hl::data::make_data(model);
    rararerud::simulator::set_keyframe(model, data, {.dof_pos = {0.4f, -0.3f}});
    for (int i = 0; i < 1000; ++i) rararerud::simulator::step(model, data);
    for (auto _ : state) rararerud::simulator::step(model, data);
    bench::report_allocations(state, [&] { rararerud::simulator::step(model, data); });
}
BENCHMARK(BM_StepDriver);

}  // namespace

BENCHMARK_MAIN();
