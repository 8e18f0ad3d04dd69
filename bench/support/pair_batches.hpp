#pragma once

// What the narrow-phase benches share: random rotations for their pairs and
// the timed run of a filled batch.

#include "allocation_counter.hpp"

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/shapes/container.hpp"

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <cstddef>
#include <cstdint>
#include <random>

namespace bench {

/// A rotation drawn uniformly: a normalized quaternion of normal components.
inline Eigen::Quaternionf random_rotation(std::mt19937& rng) {
    std::normal_distribution<float> normal;
    return Eigen::Quaternionf(normal(rng), normal(rng), normal(rng), normal(rng)).normalized();
}

/// Counts the pairs reported with contacts.
class CountingCallback : public phys_collision::collision_tasks::CollisionCallBack {
public:
    void on_pair_complete(std::uint64_t, const phys_collision::collision_tasks::PairManifold&) override {
        ++pairs_with_contacts;
    }
    std::size_t pairs_with_contacts = 0;
};

/// Executes the filled `batches` of `pairs` pairs once to warm up, then per
/// iteration; reports pairs per second, touching pairs per run and allocations.
inline void measure_batches(benchmark::State& state, phys_collision::collision_tasks::Batches& batches,
                            const phys_collision::shapes::ShapeContainer& container, std::size_t pairs) {
    CountingCallback callback;
    const auto once = [&] { batches.execute(container, callback); };
    once();
    callback.pairs_with_contacts = 0;
    for (auto _ : state) once();
    state.counters["pairs_per_second"] =
        benchmark::Counter(static_cast<double>(pairs * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["touching"] =
        static_cast<double>(callback.pairs_with_contacts) / static_cast<double>(state.iterations());
    report_allocations(state, once);
}

}  // namespace bench
