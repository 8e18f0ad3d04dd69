// Primitive ray tests and the collider ray cast, single thread, as range
// sensors and picking run them: 1024 rays from around the shape, most aimed
// at it.

#include <phys_raycast/shape_raycast_ext.hpp>
#include <phys_raycast/shapes/capsule.hpp>
#include <phys_raycast/shapes/cuboid.hpp>
#include <phys_raycast/shapes/cylinder.hpp>
#include <phys_raycast/shapes/ellipsoid.hpp>
#include <phys_raycast/shapes/infinite_plane.hpp>
#include <phys_raycast/shapes/sphere.hpp>

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <random>
#include <vector>

namespace {

using Eigen::Vector3f;
using phys_raycast::Ray;
namespace geom = phys_geom::shape;

// The longest way from an origin to a target is from (3, 3, 3) to (-1, -1, -1), 4·√3 ≈ 6.9, so a
// limit of 10 cuts no ray off before its target.
constexpr float kMaxDistance = 10.0f;

// Origins fill a cube of side 6 and targets the cube of side 2 at its centre, so some rays start
// inside the shape. The fixed seed gives every benchmark here the same rays, which keeps their hit
// fractions and times comparable.
std::vector<Ray> rays_at_unit_box(std::size_t count) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> around(-3.0f, 3.0f);
    std::uniform_real_distribution<float> within(-1.0f, 1.0f);
    std::vector<Ray> rays(count);
    for (Ray& ray : rays) {
        ray.origin = {around(rng), around(rng), around(rng)};
        const Vector3f target(within(rng), within(rng), within(rng));
        ray.direction = (target - ray.origin).normalized();
    }
    return rays;
}

// Casts every ray; `cast` returns the optional hit of one ray.
template <class Cast>
void run(benchmark::State& state, Cast&& cast) {
    const std::vector<Ray> rays = rays_at_unit_box(1024);
    std::size_t hits = 0;
    const auto cast_all = [&] {
        // Starting from zero makes the counter hold one pass only; summed over the passes, the hit
        // fraction below would grow beyond 1.
        hits = 0;
        for (const Ray& ray : rays) {
            const auto hit = cast(ray);
            benchmark::DoNotOptimize(hit);
            hits += hit.has_value();
        }
    };
    for (auto _ : state) cast_all();
    // Comes after the timed loop, so the allocation count adds nothing to the measured time and
    // follows at least one full pass.
    bench::report_allocations(state, cast_all);
    state.counters["hit_fraction"] = double(hits) / double(rays.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}

// The shape's type is fixed at compile time and no pose is passed, so the rays are taken in the
// shape's own frame.
template <class S>
void BM_Primitive(benchmark::State& state, S shape) {
    run(state, [&](const Ray& ray) { return phys_raycast::shapes::raycast(shape, ray, kMaxDistance, false); });
}

// Casts through the collider's Shape wrapper with a rotation and a translation, using the same
// capsule numbers, 0.6 and 0.4, as the primitive capsule benchmark. The rays meet a turned and
// shifted capsule here, so the two hit fractions need not agree.
void BM_ColliderCapsuleZUp(benchmark::State& state) {
    using rararerud_core::model::collider::Shape;
    const Shape capsule{Shape::Capsule{0.6f, 0.4f}};
    const Eigen::Quaternionf rotation(Eigen::AngleAxisf(0.7f, Vector3f(1, 2, 3).normalized()));
    const Vector3f translation(0.1f, -0.2f, 0.05f);
    run(state, [&](const Ray& ray) {
        return phys_raycast::shape_raycast_ext::ray_cast(capsule, nullptr, rotation, translation, 2, ray, kMaxDistance,
                                                         false);
    });
}

}  // namespace

BENCHMARK_CAPTURE(BM_Primitive, infinite_plane, geom::InfinitePlane{});
BENCHMARK_CAPTURE(BM_Primitive, cuboid, geom::Cuboid(Vector3f(1.6f, 1.0f, 1.2f)));
BENCHMARK_CAPTURE(BM_Primitive, sphere, geom::Sphere(0.8f));
BENCHMARK_CAPTURE(BM_Primitive, capsule, geom::Capsule(0.6f, 0.4f));
BENCHMARK_CAPTURE(BM_Primitive, cylinder, geom::Cylinder(0.6f, 0.5f));
BENCHMARK_CAPTURE(BM_Primitive, ellipsoid, geom::Ellipsoid(Vector3f(0.9f, 0.5f, 0.7f)));
BENCHMARK(BM_ColliderCapsuleZUp);

BENCHMARK_MAIN();
