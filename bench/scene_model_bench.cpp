// Per-link spatial algebra and the per-step scene queries: speed and
// allocations of one warmed-up call.

#include "allocation_counter.hpp"

#include "rararerud_core/model/asset/convex.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "tarquen_math/spatial/transform.hpp"
#include "vorrik_utils/asset.hpp"

#include <benchmark/benchmark.h>

namespace {

using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::symmetric::SymmetricMatrix3;
using tarquen_math::spatial::transform::PluckerTransform;

// Microbenchmarks that build their input first and then repeat one call, passing its result to
// DoNotOptimize so that the work is not removed. The two transform benchmarks share this fixed
// rotation of 0.8 rad with an offset. The path and bound benchmarks also hand the same call to
// report_allocations before their timed loop.
const PluckerTransform kX{Eigen::AngleAxisf(0.8f, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix(),
                          {0.5f, -1.0f, 2.0f}};

void BM_MulTransform(benchmark::State& state) {
    PluckerTransform acc = PluckerTransform::identity();
    for (auto _ : state) {
        // Each product takes the previous one as input, so the calls form a dependent chain and
        // cannot be overlapped or hoisted out of the loop.
        acc = kX * acc;
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_MulTransform);

void BM_TransformInertia(benchmark::State& state) {
    const RigidBodyInertia body{SymmetricMatrix3{{1.0f, 0.1f, -0.2f, 2.0f, 0.3f, 3.0f}}, 1.5f, {0.4f, -0.2f, 0.9f}};
    for (auto _ : state) benchmark::DoNotOptimize(kX.transform_inertia(body));
}
BENCHMARK(BM_TransformInertia);

// A chain of `range(0)` hinges; the path of the deepest link is rebuilt.
void BM_RebuildTraversalPath(benchmark::State& state) {
    namespace sb = rararerud_core::model::scene_builder;
    sb::LowPhySceneBuilder builder(2);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        sb::LowLinkDesc desc;
        // Pass i names index i as the parent: for range 3 the parents are 0, 1 and 2, so each link
        // hangs one level deeper.
        desc.parent = static_cast<std::uint64_t>(i);
        desc.inertia = RigidBodyInertia{};
        builder.add_link(desc);
    }
    const auto scene = std::move(builder).finish().scene;
    rararerud_core::model::scene::LinkTraversalPath path;
    // In a chain the last link is the deepest one.
    const auto deepest = scene.links.size() - 1;
    // This first call lets the path grow its storage, so the counted and timed calls below reuse a
    // warmed-up object.
    path.rebuild_from(scene, deepest, true);
    bench::report_allocations(state, [&] { path.rebuild_from(scene, deepest, true); });
    for (auto _ : state) {
        path.rebuild_from(scene, deepest, true);
        benchmark::DoNotOptimize(path.links.data());
    }
}
// Two chain lengths show how the cost grows with depth.
BENCHMARK(BM_RebuildTraversalPath)->Arg(8)->Arg(64);

void BM_ComputeLocalBound(benchmark::State& state) {
    using rararerud_core::model::collider::Collider;
    using rararerud_core::model::collider::Shape;
    // The model holds only an empty scene and an empty height-field set, since the capsule carries
    // its dimensions itself.
    rararerud_core::model::Model model;
    model.add_module(rararerud_core::model::scene::LowPhyScene{});
    model.add_module(vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>{});
    Collider collider;
    collider.shape = Shape{Shape::Capsule{0.5f, 0.1f}};
    // The tilt keeps the capsule off the coordinate axes, so the bound has to take the rotation
    // into account.
    collider.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()));
    bench::report_allocations(state, [&] { benchmark::DoNotOptimize(collider.compute_local_bound(model.components())); });
    for (auto _ : state) benchmark::DoNotOptimize(collider.compute_local_bound(model.components()));
}
BENCHMARK(BM_ComputeLocalBound);

}  // namespace

BENCHMARK_MAIN();
