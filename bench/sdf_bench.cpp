// Queries of a cooked signed-distance shape: a sphere refined near its surface
// to depth 6 (or 4) through the octree builder, balanced, then sampled and ray
// cast as the narrow phase and the ray sensors do every step, and collided
// with another such sphere or an exact sphere by the SDF pair test.

#include <phys_collision/collision_tasks/batches.hpp>
#include <phys_collision/shapes/container.hpp>
#include <phys_collision/shapes/sdf/shape.hpp>

#include <morton_octree/builder.hpp>

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"
#include "pair_batches.hpp"

#include <random>
#include <vector>

namespace {

using morton_octree::key::MortonKey;
using phys_collision::shapes::sdf::octree::Aabb3;
using phys_collision::shapes::sdf::octree::SdfCorners;
using phys_collision::shapes::sdf::octree::SdfOctreeField;
using phys_collision::shapes::sdf::shape::SdfShape;
using Builder = morton_octree::builder::MortonOctreeBuilder<SdfCorners>;

// Cooks a sphere of this radius into an octree of corner distances and measures queries against
// it. Cells that may touch the surface are split until the depth limit, and both refinement and
// balancing go through split, so every new leaf gets exact distances. The benchmarks cook their
// shapes before the timed loop and draw their inputs from fixed seeds, which makes runs
// comparable.
constexpr float kRadius = 0.6f;

SdfCorners sphere_corners(const Aabb3& cell) {
    SdfCorners corners{};
    for (int c = 0; c < 8; ++c) {
        // Bit 4 of the corner index selects x, bit 2 y and bit 1 z: corner 5 is (max x, min y, max
        // z). The distance is negative inside the sphere. At every corner of the root cube it is
        // 1.732 - 0.6 = 1.132.
        const Eigen::Vector3f p((c & 4) ? cell.max.x() : cell.min.x(), (c & 2) ? cell.max.y() : cell.min.y(),
                                (c & 1) ? cell.max.z() : cell.min.z());
        corners[c] = p.norm() - kRadius;
    }
    return corners;
}

// Has the form the balancing step expects of its callback. The child bounds come from the
// builder's own root and depth, so they agree with its keys.
std::array<std::size_t, 8> split(Builder& builder, std::size_t index) {
    return builder.split_leaf_with(index, [&](const MortonKey& key) {
        return sphere_corners(morton_octree::bound::leaf_bound(builder.root_bound, builder.max_depth, key));
    });
}

// Compares the centre's distance from the surface with half the cell's diagonal. No cell that the
// surface crosses is missed, though some that it only passes near are accepted too. For the root
// cell 0.6 <= 1.732 holds, so it is split.
bool near_surface(const Aabb3& cell) {
    const Eigen::Vector3f centre = 0.5f * (cell.min + cell.max);
    return std::abs(centre.norm() - kRadius) <= 0.5f * (cell.max - cell.min).norm();
}

SdfShape cooked_sphere(std::uint8_t max_depth = 6) {
    const Aabb3 root{Eigen::Vector3f::Constant(-1), Eigen::Vector3f::Constant(1)};
    Builder builder{{{sphere_corners(root), MortonKey{}}}, root, max_depth};
    // The size is read again on each pass because splitting adds leaves. After a split i stays
    // put, so the leaf now in that slot is tested as well; the depth test ends the process.
    for (std::size_t i = 0; i < builder.leaves.size();) {
        const MortonKey key = builder.leaves[i].key;
        if (key.depth < max_depth && near_surface(morton_octree::bound::leaf_bound(root, max_depth, key))) {
            split(builder, i);
        } else {
            ++i;
        }
    }
    // Balancing may split further leaves, so it has to finish before the leaves are moved into the
    // field.
    builder.balance_face_neighbors_with(1, split);
    // The shape's own bounds are the tight box of the sphere, +-0.6, smaller than the +-1 cube the
    // octree covers.
    return SdfShape(SdfOctreeField::from_leaves(root, max_depth, std::move(builder.leaves)),
                    Aabb3{Eigen::Vector3f::Constant(-kRadius), Eigen::Vector3f::Constant(kRadius)});
}

std::vector<Eigen::Vector3f> random_points(std::size_t count, float extent) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Eigen::Vector3f> points(count);
    // Braced lists are evaluated left to right, so x, y and z always take the same draws from the
    // generator.
    for (Eigen::Vector3f& p : points) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    return points;
}

void BM_SdfSample(benchmark::State& state) {
    const SdfShape shape = cooked_sphere();
    // An extent of 0.99 keeps every sample point inside the octree's cube.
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
    // Targets fill a cube whose corners lie 0.866 from the centre, outside the sphere, so some
    // rays can miss. The origin is well outside the shape.
    const std::vector<Eigen::Vector3f> targets = random_points(1024, 0.5f);
    const Eigen::Vector3f origin(-3.0f, 0.2f, 0.1f);
    std::size_t hits = 0;
    const auto cast_all = [&] {
        // Reset on each sweep, so hit_fraction describes one sweep rather than the sum of all of
        // them.
        hits = 0;
        for (const Eigen::Vector3f& target : targets)
            hits += shape.raycast(origin, target - origin, 10.0f, false).has_value();
    };
    for (auto _ : state) cast_all();
    bench::report_allocations(state, cast_all);
    state.counters["hit_fraction"] = double(hits) / double(targets.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(targets.size()));
}

using bench::CountingCallback;
using bench::random_rotation;

// One step of SDF pairs through the batch set: cooked spheres of the given
// depth, each against another cooked sphere (partner 0) or an exact sphere
// of the same radius (partner 1), overlapping by up to a fifth of the radius,
// randomly turned.
void BM_SdfPairs(benchmark::State& state) {
    namespace shape = phys_collision::shape;
    constexpr std::size_t kPairs = 64;
    phys_collision::shapes::ShapeContainer container;
    // The container owns the cooked shape, and all pairs refer to this single copy through the
    // handle.
    const shape::Sdf cooked{container.insert(phys_collision::shapes::SDF_KIND,
                                             cooked_sphere(static_cast<std::uint8_t>(state.range(0))))};
    const phys_collision::Shape partner = state.range(1) == 0 ? phys_collision::Shape(cooked)
                                                              : phys_collision::Shape(shape::Sphere{kRadius});
    std::mt19937 rng(5);
    // Two spheres of radius 0.6 touch at 1.2. Centre distances run from 0.96 to 1.2, so the
    // penetration lies between 0 and 0.24.
    std::uniform_real_distribution<float> distance(1.6f * kRadius, 2.0f * kRadius);
    std::vector<phys_collision::collision_tasks::PairInput> inputs;
    for (std::size_t i = 0; i < kPairs; ++i) {
        const Eigen::Vector3f direction = random_rotation(rng) * Eigen::Vector3f::UnitX();
        inputs.push_back({cooked, partner, distance(rng) * direction, random_rotation(rng), random_rotation(rng)});
    }
    phys_collision::collision_tasks::Batches batches;
    CountingCallback callback;
    const auto step = [&] {
        // Without the clear, pairs pushed in earlier steps would be run again.
        batches.clear();
        for (std::size_t i = 0; i < inputs.size(); ++i) batches.push(i, inputs[i], container, 0.01f);
        batches.execute(container, callback);
    };
    for (auto _ : state) step();
    // Drops the contacts counted in the timed loop. The fraction then covers only the calls made
    // by report_allocations, and dividing by kPairs fits a single step there.
    callback.pairs_with_contacts = 0;
    bench::report_allocations(state, step);
    state.counters["contact_fraction"] = double(callback.pairs_with_contacts) / double(kPairs);
    // One iteration counts as 64 pairs, so the reported rate is pairs per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPairs));
}

}  // namespace

BENCHMARK(BM_SdfSample);
BENCHMARK(BM_SdfRaycast);
// The product gives four runs: depths 4 and 6, each with a cooked and an exact partner.
BENCHMARK(BM_SdfPairs)->ArgNames({"depth", "exact_partner"})->ArgsProduct({{4, 6}, {0, 1}});

BENCHMARK_MAIN();
