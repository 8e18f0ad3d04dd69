// The terrain testers through the height-field plug-in: 64 bodies (spheres,
// capsules, boxes, cylinders, ellipsoids or box hulls) resting 0.1 deep on a
// rolling height field, each covering 1, 16 or 256 cells; one step pushes
// them, runs the triangle batches and reduces each body's sub-pairs. Items
// are the triangle sub-pairs tested.

#include <phys_collision/collision_tasks/batches.hpp>
#include <phys_collision/height_field/plugin.hpp>
#include <phys_collision/shapes/container.hpp>
#include <phys_collision/shapes/convex_hull/convex_hull.hpp>

#include <phys_geom/convex_hull/build_convex_mesh.hpp>

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using phys_collision::Shape;
using phys_collision::collision_tasks::BatchId;
using phys_collision::collision_tasks::Batches;
using phys_collision::collision_tasks::CollisionCallBack;
using phys_collision::collision_tasks::PairInput;
using phys_collision::collision_tasks::PairManifold;
using phys_collision::height_field::plugin::HEIGHT_FIELD_PLUGIN_ID;
using phys_collision::height_field::plugin::HeightFieldPlugin;
using phys_collision::height_field::shape::HeightField;
namespace kinds = phys_collision::shape;

// Height samples per side, hence 128 cells of size 1 and a half width of 64.
constexpr std::size_t kSide = 129;
constexpr int kBodies = 64;

// Stays within 0.2 of zero. The bodies are placed with this same function, so it must remain the
// one the field is sampled from.
float height(float x, float z) { return 0.2f * std::sin(0.3f * x) * std::cos(0.2f * z); }

HeightField rolling() {
    std::vector<float> heights;
    // Rows run along z and columns along x, with x changing fastest. Samples are taken at index
    // coordinates 0 to 128; the benchmark subtracts half the width when it places the bodies.
    for (std::size_t row = 0; row < kSide; ++row) {
        for (std::size_t col = 0; col < kSide; ++col) heights.push_back(height(float(col), float(row)));
    }
    return HeightField::new_basic(kSide, kSide, heights, 1.0f, 1.0f);
}

// Takes the results that execute hands out and only counts them; the manifold is not looked at.
struct Count final : CollisionCallBack {
    void on_pair_complete(std::uint64_t, const PairManifold&) override { ++pairs; }
    std::size_t pairs = 0;
};

struct Body {
    Shape shape;
    /// From its centre down to its lowest point.
    float bottom;
};

// A body whose box spans `cells` × `cells` cells, by kind: 0 sphere,
// 1 capsule, 2 cuboid, 3 cylinder, 4 ellipsoid, 5 box hull.
Body body(int kind, int cells, phys_collision::shapes::ShapeContainer& container) {
    // Half the body's width. One cell gives 0.45, a 0.9 wide body inside a single cell. Four cells
    // give 1.9: centred on a grid vertex it reaches into two cells on each side without touching a
    // third. Sixteen give 7.9, eight cells on each side.
    const float e = cells == 1 ? 0.45f : 0.5f * float(cells) - 0.1f;
    switch (kind) {
        case 0: return {kinds::Sphere{e}, e};
        // The 0.5 lengthens the capsule downwards as well, so its lowest point is e + 0.5 below
        // the centre while its footprint keeps the half width e.
        case 1: return {kinds::Capsule{0.5f, e}, e + 0.5f};
        case 2: return {kinds::Cuboid{Eigen::Vector3f::Constant(e)}, e};
        case 3: return {kinds::Cylinder{e, e}, e};
        case 4: return {kinds::Ellipsoid{Eigen::Vector3f::Constant(e)}, e};
        default: {
            std::vector<Eigen::Vector3f> corners;
            // The three low bits of i choose the signs of x, y and z, so i = 5 gives (e, -e, e)
            // and the eight values give the eight corners.
            for (int i = 0; i < 8; ++i) corners.emplace_back(i & 1 ? e : -e, i & 2 ? e : -e, i & 4 ? e : -e);
            const auto mesh = phys_geom::convex_hull::build_convex_mesh(std::move(corners), false).mesh;
            // The container keeps the hull and the shape holds just its id, so the shape is usable
            // only together with this container.
            const auto id = container.insert(phys_collision::shapes::CONVEX_HULL_KIND,
                                             phys_collision::shapes::convex_hull::build_hull_from_convex_mesh(mesh).hull);
            return {kinds::ConvexHull{id}, e};
        }
    }
}

void BM_TerrainStep(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int cells = static_cast<int>(state.range(1));
    phys_collision::shapes::ShapeContainer container;
    const std::uint64_t handle = container.insert(phys_collision::shapes::HEIGHT_FIELD_KIND, rolling());
    Batches batches;
    batches.register_plugin(std::make_unique<HeightFieldPlugin>());
    // The terrain is a custom shape: the plug-in's id says who handles it, the handle says which
    // stored field. The plug-in is registered before the first push.
    const Shape terrain = kinds::Custom{HEIGHT_FIELD_PLUGIN_ID, handle};
    const auto [shape, bottom] = body(kind, cells, container);
    const float half = 0.5f * float(kSide - 1);
    std::vector<PairInput> pairs;
    // An 8 x 8 layout, 14 cells apart, with centres from 8 to 106. The widest body, 7.9 to each
    // side, spans 0.1 to 113.9 at the extremes and so stays on the 128-cell field.
    for (int i = 0; i < kBodies; ++i) {
        // Single-cell bodies sit in a cell's middle, the others on a grid vertex.
        const float x = float(8 + (i % 8) * 14) + (cells == 1 ? 0.5f : 0.0f);
        const float z = float(8 + (i / 8) * 14) + (cells == 1 ? 0.5f : 0.0f);
        // Raises the centre by the body's depth less 0.1, which puts its lowest point 0.1 under
        // the surface there. A four-cell capsule has bottom 2.4, so its centre sits 2.3 above the
        // terrain.
        const Eigen::Vector3f at(x - half, height(x, z) + bottom - 0.1f, z - half);
        // The body comes first in the pair, so the offset is that of the terrain seen from the
        // body, hence the minus sign.
        pairs.push_back(PairInput{shape, terrain, -at, Eigen::Quaternionf::Identity(), Eigen::Quaternionf::Identity()});
    }
    Count count;
    std::size_t sub_pairs = 0;
    const auto step = [&] {
        // Without clearing, each step would add its pairs to those of the step before and the work
        // would grow.
        batches.clear();
        for (std::size_t i = 0; i < pairs.size(); ++i) batches.push(i, pairs[i], container, 0.01f);
        const auto& lists = batches.batches();
        // Counted after pushing and before execution, over the lists of all six kinds so that one
        // step function serves every shape. The value is assigned, not added, and thus covers one
        // step.
        sub_pairs = lists.list<BatchId::SphereHFieldTriangle>().size() +
                    lists.list<BatchId::CapsuleHFieldTriangle>().size() +
                    lists.list<BatchId::CuboidHFieldTriangle>().size() +
                    lists.list<BatchId::HFieldTriangleCylinder>().size() +
                    lists.list<BatchId::EllipsoidHFieldTriangle>().size() +
                    lists.list<BatchId::HFieldTriangleConvexHull>().size();
        batches.execute(container, count);
    };
    // Two untimed steps let the buffers grow before timing and allocation counting.
    step();
    step();
    for (auto _ : state) step();
    bench::report_allocations(state, step);
    state.counters["sub_pairs_per_body"] = double(sub_pairs) / kBodies;
    // Every step pushes the same pairs, so the last step's count holds for each iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sub_pairs));
}

void body_sizes(benchmark::internal::Benchmark* b) {
    // Eighteen runs, six kinds by three sizes. The size is cells per side, so 1, 4 and 16 mean 1,
    // 16 and 256 cells.
    for (int kind : {0, 1, 2, 3, 4, 5}) {
        for (int cells : {1, 4, 16}) b->Args({kind, cells});
    }
}

}  // namespace

BENCHMARK(BM_TerrainStep)->Apply(body_sizes)->ArgNames({"kind", "cells_per_side"});
BENCHMARK_MAIN();
