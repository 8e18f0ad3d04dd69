// Closest-hit ray casts over one stepped world: a 10,000-ray scan (100
// azimuths × 100 elevations from a sensor above the middle) over 1,000
// colliders on free bodies scattered above a floor plane, through the kept
// BVH, grid or brute-force structure; one thread, then every worker of the
// shared pool with one context per task.

#include "support/allocation_counter.hpp"
#include "support/linked_collider.hpp"

#include "rararerud_raycast/raycast_low/context.hpp"

#include "rararerud_collision/builder.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"
#include "rararerud_broadphase/impls/builder.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/asset.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
namespace rl = rararerud_raycast::raycast_low;
using rc::model::collider::Shape;

constexpr int kColliders = 1000;
constexpr int kSide = 100;  // azimuths and elevations per scan
constexpr float kRegion = 12.0f;
constexpr std::size_t kGrain = 256;

/// A floor plane on the world link, then one collider per free body.
rc::model::Model scattered_bodies(std::int64_t algorithm) {
    rc::model::scene_builder::LowPhySceneBuilder builder(2);
    builder.add_phys_material({});
    rararerud_hl::model::apparent::ApparentModel links;
    links.links.emplace_back().name = "world";
    const auto link_on = [&](std::uint64_t parent, std::uint8_t kind) {
        rc::model::scene_builder::LowLinkDesc desc;
        desc.parent = parent;
        desc.kind = kind;
        desc.inertia = tarquen_math::spatial::spatial_inertia::RigidBodyInertia{
            tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(Eigen::Matrix3f::Identity()), 1.0f,
            Eigen::Vector3f::Zero()};
        const std::uint64_t link = builder.add_link(desc);
        links.links.emplace_back().parent = parent;
        links.links.back().name = "link" + std::to_string(link);
        return link;
    };
    bench::add_linked_collider(builder, links, 0, {Shape::InfinitePlane{}});
    const Shape shapes[] = {{Shape::Sphere{0.2f}},
                            {Shape::Cuboid{Eigen::Vector3f(0.2f, 0.15f, 0.1f)}},
                            {Shape::Capsule{0.15f, 0.1f}},
                            {Shape::Cylinder{0.15f, 0.12f}},
                            {Shape::Ellipsoid{Eigen::Vector3f(0.2f, 0.12f, 0.16f)}}};
    for (int i = 1; i < kColliders; ++i) {
        const std::uint64_t body = link_on(link_on(0, rc::model::joint::kTranslation), rc::model::joint::kBall);
        bench::add_linked_collider(builder, links, body, shapes[i % 5]);
    }
    rc::model::options::Options options;
    options.timestep = 0.002f;
    rc::model::Model model = rc::sim::build_model(std::move(builder), options);
    model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
    bp::impls::builder::install_broad_phase(model, {std::nullopt, {}, &links});
    rararerud_collision::builder::install_contact_handling(model, {});
    model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>().report_flags.workspace = true;
    namespace filter = bp::broad_phase::filter;
    auto& slot = model.components_mut().get_mut<bp::impls::model::BroadPhaseAlgorithm>().algorithm;
    if (algorithm == 1) slot = std::make_shared<bp::broad_phase::GridBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    if (algorithm == 2) {
        slot = std::make_shared<bp::broad_phase::BruteForceBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    }
    return model;
}

const rc::sim::StepGraph& broad_phase_graph() {
    static const rc::sim::StepGraph graph = [] {
        rc::sim::StepGraph g;
        g.add<rc::pipeline::forward::ForwardKinematic>({});
        bp::impls::builder::add_broad_phase_stages(g);
        g.compile();
        return g;
    }();
    return graph;
}

struct Scan {
    rc::model::Model model;
    rc::sim::World world;
    std::vector<rl::RaycastInfo> rays;
    std::vector<std::optional<rl::RaycastResult>> hits;

    explicit Scan(std::int64_t algorithm) : model(scattered_bodies(algorithm)), world(model, broad_phase_graph()) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        auto& pos = world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos;
        for (int i = 1; i < kColliders; ++i) {
            float* q = pos.data() + 7 * (i - 1);
            q[0] = kRegion * unit(rng);
            q[1] = kRegion * unit(rng);
            q[2] = 0.2f + 3.0f * unit(rng);
            const Eigen::Vector4f r = Eigen::Vector4f(normal(rng), normal(rng), normal(rng), normal(rng)).normalized();
            for (int k = 0; k < 4; ++k) q[3 + k] = r[k];
        }
        world.step();
        const Eigen::Vector3f sensor(0.5f * kRegion, 0.5f * kRegion, 4.0f);
        for (int a = 0; a < kSide; ++a) {
            for (int e = 0; e < kSide; ++e) {
                const float azimuth = 6.2831853f * static_cast<float>(a) / kSide;
                const float elevation = -1.3f + 1.4f * static_cast<float>(e) / kSide;
                const Eigen::Vector3f d(std::cos(elevation) * std::cos(azimuth),
                                        std::cos(elevation) * std::sin(azimuth), std::sin(elevation));
                rays.push_back({{sensor, d.normalized()}, 30.0f, false});
            }
        }
        hits.resize(rays.size());
    }

    void cast(std::size_t first, std::size_t last) {
        rl::RaycastContext context(model, world.state);
        for (std::size_t r = first; r < last; ++r) hits[r] = context.cast_closest(rays[r]);
    }

    double hit_fraction() const {
        std::size_t n = 0;
        for (const auto& h : hits) n += h.has_value();
        return static_cast<double>(n) / static_cast<double>(hits.size());
    }
};

const char* const kAlgorithms[] = {"Bvh", "Grid", "BruteForce"};

void BM_ScanOneThread(benchmark::State& state) {
    Scan scan(state.range(0));
    const auto once = [&] { scan.cast(0, scan.rays.size()); };
    once();
    bench::report_allocations(state, once);
    for (auto _ : state) once();
    state.counters["rays_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * scan.rays.size()), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = scan.hit_fraction();
    state.SetLabel(kAlgorithms[state.range(0)]);
}

void BM_ScanAllCores(benchmark::State& state) {
    Scan scan(state.range(0));
    const auto once = [&] {
        vorrik_utils::thread_pool::parallel_for(0, scan.rays.size(), kGrain,
                                                [&](std::size_t first, std::size_t last) { scan.cast(first, last); });
    };
    for (int n = 0; n < 20; ++n) once();
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread(once));
    for (auto _ : state) once();
    state.counters["rays_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * scan.rays.size()), benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
    state.SetLabel(kAlgorithms[state.range(0)]);
}

BENCHMARK(BM_ScanOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanAllCores)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
