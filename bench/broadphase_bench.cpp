// The broad phase of one world per step, single thread: 100, 1,000 and
// 10,000 free colliders (spheres and boxes) scattered in a pile on a floor
// plane, for the BVH over the link tree, the grid and brute force. Poses are
// computed once; each call runs the broad-phase stage alone.

#include "support/allocation_counter.hpp"
#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"
#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_broadphase/impls/plugin.hpp"

#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
namespace filter = bp::broad_phase::filter;
using rc::model::collider::Shape;

/// Side of the square the pile covers: about six bodies per square metre.
float pile_side(std::int64_t n) { return 0.4f * std::sqrt(static_cast<float>(n)); }

/// A floor plane and four low walls on the world link around the pile, and
/// `n` free bodies of one collider each: spread over a square, denser
/// towards the floor.
rc::model::Model pile_model(std::int64_t n) {
    namespace scene = rararerud_hl::testing;
    using scene::ShapeType;
    std::vector<scene::tsd::multibody::Body> bodies;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const float side = pile_side(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const Eigen::Vector3f p(side * unit(rng), side * unit(rng), 0.05f + 2.0f * unit(rng) * unit(rng));
        const Eigen::Quaternionf q =
            Eigen::Quaternionf(Eigen::Vector4f(normal(rng), normal(rng), normal(rng), normal(rng))).normalized();
        const auto shape = i % 2 == 0 ? scene::geom(ShapeType::Sphere, {0.1f, 0, 0}) : scene::geom(ShapeType::Box, {0.1f, 0.08f, 0.06f});
        std::string name = "body";
        name += std::to_string(i);
        bodies.push_back(scene::free_body(
            scene::massive(scene::with_geom(scene::at(scene::link(std::move(name)), p, q), shape), 1.0f, Eigen::Vector3f::Ones())));
    }
    auto w = scene::world_of(std::move(bodies));
    w.hierarchy.geoms.push_back(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}));
    // Found through the root grid.
    for (int wall = 0; wall < 4; ++wall) {
        const bool along_x = wall % 2 == 0;
        const std::array<float, 3> half = along_x ? std::array<float, 3>{side / 2, 0.1f, 0.3f} : std::array<float, 3>{0.1f, side / 2, 0.3f};
        const float at = wall < 2 ? 0.0f : side;
        w.hierarchy.geoms.push_back(scene::geom(ShapeType::Box, half,
                                                along_x ? Eigen::Vector3f(side / 2, at, 0.3f) : Eigen::Vector3f(at, side / 2, 0.3f)));
    }
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(bp::impls::builder::BroadphaseModelBuilder{});
    return scene::compile_world(std::move(w), std::move(plugins));
}

struct PileBench {
    rc::model::Model model;
    rc::data::InstanceState state;

    PileBench(std::int64_t n, std::int64_t algorithm) : model(pile_model(n)), state(rararerud_hl::data::make_data(model)) {
        rc::data::PipelineData scratch;
        rc::pipeline::forward::ForwardKinematic{}.run({model, state, scratch});
        if (algorithm == 0) return;
        const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
        const filter::FullPairFilter full{
            {filter::DisableSelfCollisionPairFilter{std::vector<std::optional<std::uint64_t>>(scene.colliders.size())},
             filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{}}};
        auto& slot = model.components_mut().get_mut<bp::impls::model::BroadPhaseAlgorithm>().algorithm;
        if (algorithm == 1) {
            slot = std::make_shared<bp::broad_phase::GridBroadPhase<filter::FullPairFilter>>(full);
        } else {
            slot = std::make_shared<bp::broad_phase::BruteForceBroadPhase<filter::FullPairFilter>>(full);
        }
    }

    std::size_t step() {
        auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        bp::impls::plugin::BroadPhase{}.run_with_mems({model, state, *scratch}, vorrik_utils::mem::mem_pool());
        return scratch->entries.get<bp::impls::data::BroadPhasePairs>().pairs.size();
    }
};

void BM_BroadPhase(benchmark::State& state) {
    PileBench bench(state.range(0), state.range(1));
    std::size_t pairs = 0;
    for (int i = 0; i < 3; ++i) pairs = bench.step();
    bench::report_allocations(state, [&] { bench.step(); });
    for (auto _ : state) benchmark::DoNotOptimize(bench.step());
    state.counters["pairs"] = static_cast<double>(pairs);
    static const char* const names[] = {"Bvh", "Grid", "BruteForce"};
    state.SetLabel(names[state.range(1)]);
}

BENCHMARK(BM_BroadPhase)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
