// The whole compile of a 30-link robot (capsule and box colliders, 30
// revolute joints) on one thread: from an in-memory `World`, end to end from
// its URDF file, and the time each compile plug-in's build takes.

#include "thirty_link_robot.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>

#include <rararerud_hl/compile/mesh2prim.hpp>
#include <rararerud_hl/cook_mesh_assets.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace tsd2model = rararerud_hl::tsd2model;

tarquen_scene_descriptor::World robot_world() {
    const std::string text = bench::thirty_link_urdf(false);
    // A view of the characters, not a copy: text has to stay alive until try_load returns.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
}

void BM_CompileFromWorld(benchmark::State& state) {
    // Parsed once, outside the loop, so URDF reading is not part of this figure. It is const, so
    // every iteration compiles the same input.
    const tarquen_scene_descriptor::World world = robot_world();
    for (auto _ : state) {
        auto model = rararerud::compiler::compile_tsd(world, rararerud::asset::Loader{});
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_CompileFromWorld)->Unit(benchmark::kMillisecond);

void BM_CompileFromUrdfFile(benchmark::State& state) {
    // The process id in the name keeps two runs on one machine from overwriting or deleting each
    // other's file.
    const fs::path path = fs::temp_directory_path() / fmt::format("front-compile-bench-{}.urdf", ::getpid());
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the first iteration reads it.
    std::ofstream(path) << bench::thirty_link_urdf(false);
    for (auto _ : state) {
        auto model = rararerud::loader::SceneLoaderFromFile{path}.try_load();
        benchmark::DoNotOptimize(model);
    }
    fs::remove(path);
}
BENCHMARK(BM_CompileFromUrdfFile)->Unit(benchmark::kMillisecond);

// Wraps a plug-in to add its build time to `totals`.
class Timed final : public tsd2model::Tsd2ModelPlugin {
public:
    // Takes ownership of the wrapped plug-in but only points at totals, so the map must outlive
    // the wrapper and its build.
    Timed(std::unique_ptr<tsd2model::Tsd2ModelPlugin> inner, std::map<std::string, double>& totals)
        : inner_(std::move(inner)), totals_(&totals) {}
    // Name and dependencies are passed through unchanged, so a registry that goes by them treats
    // the wrapper just like the plug-in inside it.
    std::string_view type_name() const noexcept override { return inner_->type_name(); }
    std::vector<tsd2model::PluginDep> deps() const override { return inner_->deps(); }
    // The method is const, yet can add to the map because it reaches it through a pointer. Times
    // accumulate over iterations under the plug-in's full type name; the first one starts from the
    // zero that operator[] inserts. If the inner build throws, nothing is added.
    void build(tsd2model::BuildContext& context) const override {
        const auto start = std::chrono::steady_clock::now();
        inner_->build(context);
        (*totals_)[std::string(type_name())] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::unique_ptr<tsd2model::Tsd2ModelPlugin> inner_;
    std::map<std::string, double>* totals_;
};

// The compile's steps one by one with each plug-in timed; the counters are
// milliseconds per compile.
void BM_CompileBreakdown(benchmark::State& state) {
    const tarquen_scene_descriptor::World source = robot_world();
    std::map<std::string, double> totals;
    for (auto _ : state) {
        // The steps below empty the world's assets and alter its hierarchy, so each iteration
        // needs its own copy. The copy is made before the clock starts: it counts in the iteration
        // time but in none of the counters.
        tarquen_scene_descriptor::World world = source;
        auto start = std::chrono::steady_clock::now();
        // The exchange hands the assets to the loader and leaves a valid empty set behind, as the
        // world is still used by the later steps.
        auto loaded = rararerud::asset::Loader{}.load_asset(std::exchange(world.assets, {}));
        const rararerud_hl::compile::progress::ProgressReporter progress;
        auto cooked = tsd2model::cook_mesh_assets(std::move(loaded), world, progress);
        // Needs the cooked meshes, so it has to run after cooking and before they are moved into
        // the model further down.
        rararerud_hl::compile::mesh2prim::obtain_primitive_geom_from_mesh(world.hierarchy, cooked.meshes);
        totals["(assets, cooking, primitives)"] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // From here to the plug-in builds, time goes into no counter, so the counters add up to
        // less than the iteration time.
        tsd2model::PluginRegistry plugins = rararerud::compiler::prepare_plugins(world);
        tsd2model::register_compiler_plugins(plugins);
        // Drains the first registry into a second one, wrapping each plug-in on the way; take
        // removes the entry, which is what ends the loop.
        tsd2model::PluginRegistry timed;
        while (!plugins.empty()) timed.insert(std::make_unique<Timed>(plugins.take(plugins.first()), totals));
        auto model = rararerud_core::model::Model::make_default();
        model.add_module(std::move(cooked.meshes));
        model.add_module(std::move(cooked.hfields));
        rararerud_hl::pipeline::PipelineBuilder pipelines;
        // The artifacts move into the context, while model, pipelines and world are passed as the
        // same objects used here, so what the plug-ins add to the model and pipelines is there for
        // the steps after the build.
        tsd2model::BuildContext context{std::move(cooked.artifacts), model, pipelines, world};
        tsd2model::build_plugins(std::move(timed), context);
        // The clock is reused for the last step. Finishing consumes the pipeline builder, so it
        // can only come after every plug-in has built.
        start = std::chrono::steady_clock::now();
        model.add_module(std::move(pipelines).finish());
        totals["(finish pipelines)"] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(model);
    }
    for (const auto& [name, ms] : totals) {
        // Keeps what follows the last colon, so a name such as a::b::Foo becomes Foo. Without a
        // colon rfind returns npos, and npos + 1 wraps to 0, so "(finish pipelines)" stays whole.
        state.counters[name.substr(name.rfind(':') + 1)] = ms / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_CompileBreakdown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
