// Pairs per second of each narrow-phase contact tester, through the batch
// runner: 4096 random pairs of one kind pair, one thread. A warmed-up batch
// must not allocate.

#include "pair_batches.hpp"

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/shapes/container.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>

namespace {

using phys_collision::Shape;
using phys_collision::collision_tasks::Batches;
using phys_collision::collision_tasks::PairInput;
namespace shape = phys_collision::shape;
using bench::random_rotation;

// The makers draw shapes from a shared generator, random_pairs turns two of them into a fixed
// list, and fill loads that list into Batches. From there the two benchmarks part: narrow_phase
// fills once and hands the batches over for measuring, while narrow_phase_step fills again in
// every timed round. Comparing the two for spheres shows what clearing and pushing cost on top of
// the contact tests.
constexpr std::size_t PAIRS = 4096;

using ShapeMaker = std::function<Shape(std::mt19937&)>;

Shape sphere(std::mt19937& rng) { return shape::Sphere{std::uniform_real_distribution<float>(0.2f, 0.6f)(rng)}; }
Shape capsule(std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    // Braces evaluate the two draws from left to right, so the same seed gives the same capsule.
    return shape::Capsule{size(rng), size(rng)};
}
Shape cylinder(std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    return shape::Cylinder{size(rng), size(rng)};
}
Shape cuboid(std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    return shape::Cuboid{Eigen::Vector3f(size(rng), size(rng), size(rng))};
}
Shape ellipsoid(std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    return shape::Ellipsoid{Eigen::Vector3f(size(rng), size(rng), size(rng))};
}
// Takes the generator only to fit ShapeMaker and draws nothing from it, so pairs with a plane use
// fewer random numbers per pair than the others.
Shape plane(std::mt19937&) { return shape::InfinitePlane{0.0f}; }

// Random pairs of two kinds, a good share of them touching.
std::vector<PairInput> random_pairs(const ShapeMaker& a, const ShapeMaker& b) {
    // The fixed seed gives the same pairs on every call; adding or reordering draws changes all
    // pairs that follow and makes timings hard to compare with earlier ones.
    std::mt19937 rng(12345);
    // An offset can be up to about 2.08 long (1.2 times the root of 3), while two spheres of the
    // largest radius touch at 1.2, so the list mixes touching and separate pairs.
    std::uniform_real_distribution<float> place(-1.2f, 1.2f);
    std::vector<PairInput> pairs;
    for (std::size_t i = 0; i < PAIRS; ++i) {
        pairs.push_back({a(rng), b(rng), Eigen::Vector3f(place(rng), place(rng), place(rng)), random_rotation(rng),
                         random_rotation(rng)});
    }
    return pairs;
}

void fill(Batches& batches, const phys_collision::shapes::ShapeContainer& container,
          const std::vector<PairInput>& pairs) {
    // Without this, each round of narrow_phase_step would add another 4096 pairs to those already
    // held.
    batches.clear();
    for (std::size_t i = 0; i < pairs.size(); ++i) batches.push(i, pairs[i], container, 0.01f);
}

void narrow_phase(benchmark::State& state, ShapeMaker a, ShapeMaker b) {
    const phys_collision::shapes::ShapeContainer container;
    Batches batches;
    fill(batches, container, random_pairs(a, b));
    bench::measure_batches(state, batches, container, PAIRS);
}

// The second argument is only the label in the report; the shapes that follow it choose the
// makers, in the order the pair is built.
BENCHMARK_CAPTURE(narrow_phase, sphere_sphere, sphere, sphere);
BENCHMARK_CAPTURE(narrow_phase, sphere_capsule, sphere, capsule);
BENCHMARK_CAPTURE(narrow_phase, sphere_cuboid, sphere, cuboid);
BENCHMARK_CAPTURE(narrow_phase, sphere_plane, sphere, plane);
BENCHMARK_CAPTURE(narrow_phase, sphere_cylinder, sphere, cylinder);
BENCHMARK_CAPTURE(narrow_phase, ellipsoid_plane, ellipsoid, plane);
BENCHMARK_CAPTURE(narrow_phase, capsule_plane, capsule, plane);
BENCHMARK_CAPTURE(narrow_phase, cylinder_plane, cylinder, plane);
BENCHMARK_CAPTURE(narrow_phase, cuboid_plane, cuboid, plane);
BENCHMARK_CAPTURE(narrow_phase, capsule_capsule, capsule, capsule);
BENCHMARK_CAPTURE(narrow_phase, capsule_cuboid, capsule, cuboid);
BENCHMARK_CAPTURE(narrow_phase, cuboid_cuboid, cuboid, cuboid);
BENCHMARK_CAPTURE(narrow_phase, capsule_cylinder, capsule, cylinder);
BENCHMARK_CAPTURE(narrow_phase, cuboid_cylinder, cuboid, cylinder);
BENCHMARK_CAPTURE(narrow_phase, cylinder_cylinder, cylinder, cylinder);

// A whole step of one world's narrow phase: clear, push and execute.
void narrow_phase_step(benchmark::State& state) {
    const phys_collision::shapes::ShapeContainer container;
    Batches batches;
    bench::CountingCallback callback;
    // Drawn once outside `once`, so random number generation is not part of the step.
    const auto pairs = random_pairs(sphere, sphere);
    const auto once = [&] {
        fill(batches, container, pairs);
        batches.execute(container, callback);
    };
    // An untimed first round lets the batches and the callback grow their storage before timing
    // starts.
    once();
    for (auto _ : state) once();
    // The total of pairs over all iterations, which kIsRate divides by the elapsed time.
    state.counters["pairs_per_second"] =
        benchmark::Counter(static_cast<double>(PAIRS * state.iterations()), benchmark::Counter::kIsRate);
    bench::report_allocations(state, once);
}
BENCHMARK(narrow_phase_step);

}  // namespace

BENCHMARK_MAIN();
