// The equality rows of a chain of N hinges whose first 10 links are welded
// (or connected) to the world, N = 25, 50, 100: rows are built over the DOFs
// on those links' paths to the root only; to hold the load the bodies' own
// motion makes, connects and welds also factor the chain's mass matrix, whose
// cost grows with the chain's depth. Also reports allocations of a warmed-up
// call.

#include "allocation_counter.hpp"

#include <rararerud_equality/builder.hpp>
#include <rararerud_equality/low/constraint.hpp>
#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_sites/builder.hpp>

#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace buffer = rararerud_core::pipeline::constraints::buffer;

/// A body of `n` hinged links in a line; the first 10 links each welded (or
/// connected at their tips) to the world where they start.
tsd::World welded_chain(int n, bool connects) {
    tsd::multibody::Link tip;
    for (int k = n - 1; k >= 0; --k) {
        tsd::multibody::Link link;
        link.name = fmt::format("l{}", k);
        link.local_translation = Eigen::Vector3f(0.1f, 0.0f, 0.0f);
        link.inertial.mass = 1.0f;
        link.inertial.diag_inertia = Eigen::Vector3f::Constant(0.01f);
        tsd::multibody::Joint hinge;
        hinge.name = fmt::format("j{}", k);
        hinge.axis = k % 2 == 0 ? Eigen::Vector3f::UnitZ() : Eigen::Vector3f::UnitY();
        link.joints = {hinge};
        if (k < n - 1) link.children = {tip};
        tip = std::move(link);
    }
    tsd::World world;
    world.hierarchy.bodies.push_back(tsd::multibody::Body{std::move(tip), false, std::nullopt});
    for (int k = 0; k < 10 && connects; ++k) {
        tsd::constraint::EqualityConnect connect;
        connect.connect_type.value = tsd::constraint::ConnectConstraintType::LinkAnchor{
            fmt::format("l{}", k), std::nullopt, Eigen::Vector3f(0.1f, 0, 0)};
        world.equality_constraint_set.connects.push_back(connect);
    }
    for (int k = 0; k < 10 && !connects; ++k) {
        tsd::constraint::EqualityWeld weld;
        weld.weld_type.value = tsd::constraint::WeldConstraintType::LinkAnchor{
            fmt::format("l{}", k), std::nullopt, Eigen::Vector3f(0.1f * (k + 1), 0, 0), std::nullopt, 1.0f};
        world.equality_constraint_set.welds.push_back(weld);
    }
    world.simulate_option.timestep = 0.002f;
    return world;
}

void equality_rows(benchmark::State& state, bool connects) {
    const int n = static_cast<int>(state.range(0));
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_sites::builder::CompileSites{});
    plugins.add(rararerud_equality::builder::EqualityConstraintsBuilder{});
    auto world_desc = welded_chain(n, connects);
    auto model = rararerud_hl::tsd2model::compile_loaded(world_desc, {}, std::move(plugins), {});
    auto data = rararerud_hl::data::make_data(model);
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    model.components().get<rararerud_hl::pipeline::Pipelines>().step.run({model, data, *scratch});
    buffer::GenericConstraintBuffer<buffer::UnilateralForceParams> unilateral;
    buffer::GenericConstraintBuffer<buffer::ForceParams> equality;
    const rararerud_equality::low::constraint::BuildEqualityConstraints plugin;
    rararerud_core::algorithm::ArticulationFactors factors;
    const auto build = [&] {
        unilateral.reset(static_cast<std::uint64_t>(n));
        equality.reset(static_cast<std::uint64_t>(n));
        // A build factors the mass matrix anew, as a step's does.
        factors.begin(model.components().get<rararerud_core::model::scene::LowPhyScene>(),
                      data.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix, true);
        rararerud_core::pipeline::constraints::ConstraintBuildContext ctx{
            model, data, *scratch, vorrik_utils::mem::mem_pool(), unilateral, equality, factors, 0.002f};
        plugin.build_constraints(ctx);
    };
    build();
    bench::report_allocations(state, build);
    for (auto _ : state) build();
    const auto rows = static_cast<double>(equality.num_rows());
    state.counters["rows"] = rows;
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EqualityRows(benchmark::State& state) { equality_rows(state, false); }
void BM_ConnectRows(benchmark::State& state) { equality_rows(state, true); }

BENCHMARK(BM_EqualityRows)->Arg(25)->Arg(50)->Arg(100);
BENCHMARK(BM_ConnectRows)->Arg(25)->Arg(50)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
