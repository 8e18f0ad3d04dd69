// Pairs per second of the hull testers, through the batch runner: 4096
// random pairs of one kind pair, one thread, hulls of 8, 32 or 128 vertices
// (points on a sphere of radius 0.5, so every point is a hull vertex) against
// a plane, another hull or a primitive of size 0.2 to 0.6. A warmed-up batch
// must not allocate.

#include "pair_batches.hpp"

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/shapes/container.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"
#include "phys_geom/convex_hull/build_convex_mesh.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using phys_collision::Shape;
using phys_collision::collision_tasks::Batches;
using phys_collision::collision_tasks::PairInput;
using phys_collision::shapes::ShapeContainer;
namespace shape = phys_collision::shape;
using bench::random_rotation;

constexpr std::size_t PAIRS = 4096;
// A small pool: the 4096 pairs draw their hulls from these 16, so hulls are shared between pairs.
constexpr std::size_t HULLS = 16;

/// `HULLS` hulls of `vertices` points each; their shapes.
std::vector<Shape> store_hulls(ShapeContainer& container, std::size_t vertices, std::mt19937& rng) {
    std::normal_distribution<float> normal;
    std::vector<Shape> shapes;
    for (std::size_t h = 0; h < HULLS; ++h) {
        std::vector<Eigen::Vector3f> points;
        for (std::size_t i = 0; i < vertices; ++i) {
            // Three normal draws scaled to unit length spread evenly over the sphere's directions;
            // three uniform draws would crowd towards the corners of a cube.
            points.push_back(Eigen::Vector3f(normal(rng), normal(rng), normal(rng)).normalized() * 0.5f);
        }
        const auto mesh = phys_geom::convex_hull::build_convex_mesh(points, false).mesh;
        auto hull = phys_collision::shapes::convex_hull::build_hull_from_convex_mesh(mesh).hull;
        // The container owns the hull data and the returned shape carries only its id, so the
        // container must outlive the shapes.
        shapes.push_back(shape::ConvexHull{container.insert(phys_collision::shapes::CONVEX_HULL_KIND, std::move(hull))});
    }
    return shapes;
}

enum class Other { Plane, Hull, Sphere, Capsule, Cuboid, Cylinder };

// Covers the four primitive kinds, with Cylinder as the default. Plane and Hull are dealt with by
// the caller and must not get here, as they would come back as cylinders.
Shape primitive(Other kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    switch (kind) {
        case Other::Sphere: return shape::Sphere{size(rng)};
        case Other::Capsule: return shape::Capsule{size(rng), size(rng)};
        case Other::Cuboid: return shape::Cuboid{Eigen::Vector3f(size(rng), size(rng), size(rng))};
        default: return shape::Cylinder{size(rng), size(rng)};
    }
}

/// Hulls against `other`; a good share touching.
void hull_pairs(benchmark::State& state, Other other_kind) {
    const bool with_plane = other_kind == Other::Plane;
    // A fixed seed, so each run of a given case tests the same hulls and pairs.
    std::mt19937 rng(12345);
    ShapeContainer container;
    const std::vector<Shape> hulls = store_hulls(container, static_cast<std::size_t>(state.range(0)), rng);
    std::uniform_int_distribution<std::size_t> pick(0, HULLS - 1);
    // Two hulls reach 0.5 from their centres, so they can only touch when the centres are within
    // 1.0. Offsets of up to 0.9 on each axis put centres as far as about 1.56 apart, which mixes
    // touching and separate pairs.
    std::uniform_real_distribution<float> place(-0.9f, 0.9f);
    Batches batches;
    batches.clear();
    for (std::size_t i = 0; i < PAIRS; ++i) {
        // Hull against hull may pick the same hull twice; the two sides still get rotations of
        // their own.
        const Shape other = with_plane                     ? Shape{shape::InfinitePlane{0.0f}}
                            : other_kind == Other::Hull ? hulls[pick(rng)]
                                                        : primitive(other_kind, rng);
        // Against the plane only y varies, by up to 0.54. That is slightly more than the hull
        // radius of 0.5, so the range runs from deep overlap to just clear.
        const Eigen::Vector3f offset = with_plane ? Eigen::Vector3f(0.0f, place(rng) * 0.6f, 0.0f)
                                                  : Eigen::Vector3f(place(rng), place(rng), place(rng));
        // Braced initialisers are evaluated left to right, so the hull is picked before the
        // rotations are drawn and the random sequence is fixed.
        const PairInput input{hulls[pick(rng)], other, offset, random_rotation(rng),
                              with_plane ? Eigen::Quaternionf::Identity() : random_rotation(rng)};
        // Pairs are queued once, before the measurement is started, with their index as id.
        batches.push(i, input, container, 0.01f);
    }
    bench::measure_batches(state, batches, container, PAIRS);
}

// Plane and hull cases are run at three vertex counts to show how cost grows with hull size; the
// primitives are run at 32 alone.
BENCHMARK_CAPTURE(hull_pairs, hull_plane, Other::Plane)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(hull_pairs, hull_hull, Other::Hull)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(hull_pairs, hull_sphere, Other::Sphere)->Arg(32);
BENCHMARK_CAPTURE(hull_pairs, hull_capsule, Other::Capsule)->Arg(32);
BENCHMARK_CAPTURE(hull_pairs, hull_cuboid, Other::Cuboid)->Arg(32);
BENCHMARK_CAPTURE(hull_pairs, hull_cylinder, Other::Cylinder)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
