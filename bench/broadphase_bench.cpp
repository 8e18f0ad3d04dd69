// The broad phase of one world per step, single thread: 100, 1,000 and
// 10,000 free colliders (spheres and boxes) scattered in a pile on a floor
// plane, for the BVH over the link tree, the grid and brute force. Poses are
// computed once; each call runs the broad-phase stage alone.

#include "support/allocation_counter.hpp"
#include "support/linked_collider.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"
#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_broadphase/impls/plugin.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "vorrik_utils/asset.hpp"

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

/// A floor plane and four walls on the world link, and `n` free bodies of one
/// collider each.
rc::model::Model pile_model(std::int64_t n) {
    rc::model::scene_builder::LowPhySceneBuilder builder(2);
    builder.add_phys_material({});
    rararerud_hl::model::apparent::ApparentModel links;
    links.links.emplace_back().name = "world";
    bench::add_linked_collider(builder, links, 0, {Shape::InfinitePlane{}});
    // Four low walls on the world link around the pile, found through the root grid.
    const float side = pile_side(n);
    for (int w = 0; w < 4; ++w) {
        const bool along_x = w % 2 == 0;
        const Eigen::Vector3f half = along_x ? Eigen::Vector3f(side / 2, 0.1f, 0.3f) : Eigen::Vector3f(0.1f, side / 2, 0.3f);
        const float at = w < 2 ? 0.0f : side;
        bench::add_linked_collider(builder, links, 0, {Shape::Cuboid{half}},
                                   along_x ? Eigen::Vector3f(side / 2, at, 0.3f) : Eigen::Vector3f(at, side / 2, 0.3f));
    }
    for (std::int64_t i = 0; i < n; ++i) {
        rc::model::scene_builder::LowLinkDesc base;
        base.kind = rc::model::joint::kTranslation;
        const std::uint64_t base_link = builder.add_link(base);
        rc::model::scene_builder::LowLinkDesc body;
        body.parent = base_link;
        body.kind = rc::model::joint::kBall;
        body.inertia = tarquen_math::spatial::spatial_inertia::RigidBodyInertia{
            tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(Eigen::Matrix3f::Identity()), 1.0f,
            Eigen::Vector3f::Zero()};
        const std::uint64_t body_link = builder.add_link(body);
        links.links.emplace_back().parent = 0;
        links.links.back().name = "base" + std::to_string(i);
        links.links.emplace_back().parent = base_link;
        links.links.back().name = "body" + std::to_string(i);
        const Shape shape =
            i % 2 == 0 ? Shape{Shape::Sphere{0.1f}} : Shape{Shape::Cuboid{Eigen::Vector3f(0.1f, 0.08f, 0.06f)}};
        bench::add_linked_collider(builder, links, body_link, shape);
    }
    rc::model::options::Options options;
    options.timestep = 0.002f;
    rc::model::Model model = rc::sim::build_model(std::move(builder), options);
    model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
    bp::impls::builder::install_broad_phase(model, {std::nullopt, {}, &links});
    return model;
}

struct PileBench {
    rc::model::Model model;
    rc::data::InstanceState state;

    PileBench(std::int64_t n, std::int64_t algorithm) : model(pile_model(n)), state(rc::data::LowDataBuilder::build(model)) {
        // A pile: spread over a square, denser towards the floor.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        const float side = pile_side(n);
        auto& pos = state.components.get_mut<rc::data::kinematics::DofKinematics>().pos;
        for (std::int64_t i = 0; i < n; ++i) {
            float* q = pos.data() + 7 * i;
            q[0] = side * unit(rng);
            q[1] = side * unit(rng);
            q[2] = 0.05f + 2.0f * unit(rng) * unit(rng);
            const Eigen::Vector4f r = Eigen::Vector4f(normal(rng), normal(rng), normal(rng), normal(rng)).normalized();
            for (int k = 0; k < 4; ++k) q[3 + k] = r[k];
        }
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
