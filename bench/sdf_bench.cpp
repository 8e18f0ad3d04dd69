// Queries of a cooked signed-distance shape: a sphere refined near its surface
// to depth 6 through the octree builder, balanced, then sampled and ray cast
// as the narrow phase and the ray sensors do every step.

#include <phys_collision/shapes/sdf/shape.hpp>

#include <morton_octree/builder.hpp>

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <random>
#include <vector>

namespace {

using morton_octree::key::MortonKey;
using phys_collision::shapes::sdf::octree::Aabb3;
using phys_collision::shapes::sdf::octree::SdfCorners;
using phys_collision::shapes::sdf::octree::SdfOctreeField;
using phys_collision::shapes::sdf::shape::SdfShape;
using Builder = morton_octree::builder::MortonOctreeBuilder<SdfCorners>;

constexpr float kRadius = 0.6f;
constexpr std::uint8_t kMaxDepth = 6;

SdfCorners sphere_corners(const Aabb3& cell) {
    SdfCorners corners{};
    for (int c = 0; c < 8; ++c) {
        const Eigen::Vector3f p((c & 4) ? cell.max.x() : cell.min.x(), (c & 2) ? cell.max.y() : cell.min.y(),
                                (c & 1) ? cell.max.z() : cell.min.z());
        corners[c] = p.norm() - kRadius;
    }
    return corners;
}

std::array<std::size_t, 8> split(Builder& builder, std::size_t index) {
    return builder.split_leaf_with(index, [&](const MortonKey& key) {
        return sphere_corners(morton_octree::bound::leaf_bound(builder.root_bound, builder.max_depth, key));
    });
}

bool near_surface(const Aabb3& cell) {
    const Eigen::Vector3f centre = 0.5f * (cell.min + cell.max);
    return std::abs(centre.norm() - kRadius) <= 0.5f * (cell.max - cell.min).norm();
}

SdfShape cooked_sphere() {
    const Aabb3 root{Eigen::Vector3f::Constant(-1), Eigen::Vector3f::Constant(1)};
    Builder builder{{{sphere_corners(root), MortonKey{}}}, root, kMaxDepth};
    for (std::size_t i = 0; i < builder.leaves.size();) {
        const MortonKey key = builder.leaves[i].key;
        if (key.depth < kMaxDepth && near_surface(morton_octree::bound::leaf_bound(root, kMaxDepth, key))) {
            split(builder, i);
        } else {
            ++i;
        }
    }
    builder.balance_face_neighbors_with(1, split);
    return SdfShape(SdfOctreeField::from_leaves(root, kMaxDepth, std::move(builder.leaves)),
                    Aabb3{Eigen::Vector3f::Constant(-kRadius), Eigen::Vector3f::Constant(kRadius)});
}

std::vector<Eigen::Vector3f> random_points(std::size_t count, float extent) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Eigen::Vector3f> points(count);
    for (Eigen::Vector3f& p : points) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    return points;
}

void BM_SdfSample(benchmark::State& state) {
    const SdfShape shape = cooked_sphere();
    const std::vector<Eigen::Vector3f> points = random_points(1024, 0.99f);
    const auto sample_all = [&] {
        for (const Eigen::Vector3f& p : points) benchmark::DoNotOptimize(shape.field().sample(p));
    };
    for (auto _ : state) sample_all();
    bench::report_allocations(state, sample_all);
    state.counters["leaves"] = double(shape.field().octree().leaves().size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}

void BM_SdfRaycast(benchmark::State& state) {
    const SdfShape shape = cooked_sphere();
    const std::vector<Eigen::Vector3f> targets = random_points(1024, 0.5f);
    const Eigen::Vector3f origin(-3.0f, 0.2f, 0.1f);
    std::size_t hits = 0;
    const auto cast_all = [&] {
        hits = 0;
        for (const Eigen::Vector3f& target : targets)
            hits += shape.raycast(origin, target - origin, 10.0f, false).has_value();
    };
    for (auto _ : state) cast_all();
    bench::report_allocations(state, cast_all);
    state.counters["hit_fraction"] = double(hits) / double(targets.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(targets.size()));
}

}  // namespace

BENCHMARK(BM_SdfSample);
BENCHMARK(BM_SdfRaycast);

BENCHMARK_MAIN();
