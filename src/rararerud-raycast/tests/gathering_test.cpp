// Candidate gathering: the 2-D walk over a grid's cells against a test of
// every box, and the edge cases of boxes, planes and maximum distances in a
// stepped world.

#include "ray_scene.hpp"

#include "rararerud_raycast/rayaabb/grid.hpp"
#include "rararerud_raycast/rayaabb/ray_aabbs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <ranges>
#include <set>
#include <vector>

namespace {

using namespace ray_test;
using Eigen::Vector3f;
using phys_geom::aabb3::Aabb3;
using rararerud_broadphase::spatial_acc::grid::GridInfo;
using rararerud_raycast::rayaabb::AabbRay;
using rararerud_raycast::rayaabb::RaycastCandidates;

/// Boxes scattered over a wide, flat region (z is the dropped axis), one long bar along x among them.
struct GriddedBoxes {
    std::vector<Aabb3> boxes;
    GridInfo grid;

    GriddedBoxes() {
        // The fixed seed repeats the same number sequence on each run.
        std::mt19937 rng(5);
        const auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < 1500; ++i) {
            const Vector3f c(u(0, 20), u(0, 10), u(0, 1));
            const Vector3f h(u(0.02f, 0.3f), u(0.02f, 0.3f), u(0.02f, 0.3f));
            boxes.push_back({c - h, c + h});
        }
        // The bar is added last, so its id is boxes.size() - 1. It spans x from 0.2 to 9.5 but
        // only 0.2 in y, so it covers many cells along x.
        boxes.push_back({Vector3f(0.2f, 4.2f, 0.4f), Vector3f(9.5f, 4.4f, 0.6f)});
        const auto ids = std::views::iota(std::uint64_t{0}, std::uint64_t{boxes.size()});
        const decltype(ids)* none = nullptr;
        // Ids are indices into `boxes`, which makes the ids from walk() and met() directly
        // comparable.
        rararerud_broadphase::spatial_acc::grid::grid_build(grid, ids, none, [&](std::uint64_t id) {
            return std::optional<Aabb3>(boxes[id]);
        });
    }

    // Returns ids as the walk lists them, repeats included: a box that spans several visited cells
    // can appear once for each. Callers that compare with met() must first reduce the list to a
    // set.
    std::vector<std::uint64_t> walk(const AabbRay& ray) const {
        RaycastCandidates out;
        rararerud_raycast::rayaabb::grid::ray_aabbs_grid_walk(ray, grid, out);
        std::vector<std::uint64_t> ids;
        for (const auto& c : out.list) ids.push_back(c.collider);
        return ids;
    }

    // The reference answer: tests each box against the ray without using the grid, within the same
    // maximum distance.
    std::set<std::uint64_t> met(const AabbRay& ray) const {
        std::set<std::uint64_t> ids;
        for (std::uint64_t i = 0; i < boxes.size(); ++i) {
            if (phys_geom::ray_slabs::ray_slabs(boxes[i], ray.origin, ray.inverse).meets_within(ray.max_distance)) {
                ids.insert(i);
            }
        }
        return ids;
    }
};

TEST(GridWalk, FindsEveryBoxTheRayMeets) {
    const GriddedBoxes scene;
    ASSERT_EQ(scene.grid.dropped_axis(), 2u);
    // With only a few cells the walk would hardly step from cell to cell, and the comparison below
    // would prove little.
    ASSERT_GT(scene.grid.cells_u() * scene.grid.cells_v(), 8u);
    std::mt19937 rng(9);
    const auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::uint64_t found = 0;
    for (int r = 0; r < 2000; ++r) {
        Vector3f d(u(-1, 1), u(-1, 1), u(-1, 1));
        // Without an x component the ray stays in one column of cells, the case where the step
        // along x has no finite length.
        if (r % 10 == 0) d.x() = 0;  // level with a cell border direction
        // Origins reach 5 beyond the scattered region in x and y, so rays start both inside and
        // outside the grid, and lengths from 0 to 30 let some end midway.
        const AabbRay ray(Vector3f(u(-5, 25), u(-5, 15), u(-2, 3)), d.normalized(), u(0, 30));
        const std::vector<std::uint64_t> got = scene.walk(ray);
        // Comparing sets ignores repeats but catches both a missed box and a listed box that the
        // ray does not meet.
        EXPECT_EQ(std::set<std::uint64_t>(got.begin(), got.end()), scene.met(ray)) << "ray " << r;
        found += got.size();
    }
    // Guards against a run in which nearly all rays meet nothing and the sets agree because they
    // are empty.
    EXPECT_GT(found, 200u);
}

TEST(GridWalk, OneCellAlongTheDroppedAxisNoneOutsideTheGridAndABarOncePerCell) {
    const GriddedBoxes scene;
    // Runs straight down through the bar at x = 3, y = 4.3, from z = 5 to z = -5, so it passes the
    // full height of the boxes.
    const AabbRay down(Vector3f(3, 4.3f, 5), -Vector3f::UnitZ(), 10.0f);
    const std::vector<std::uint64_t> below = scene.walk(down);
    EXPECT_EQ(std::set<std::uint64_t>(below.begin(), below.end()), scene.met(down));
    EXPECT_EQ(below.size(), scene.met(down).size());  // one cell: nothing twice

    // Starts beyond the lower x and y sides and moves away from them, so no cell is ever entered.
    EXPECT_TRUE(scene.walk(AabbRay(Vector3f(-3, -3, 0.5f), -Vector3f(1, 1, 0).normalized(), 100.0f)).empty());

    const std::uint64_t bar = scene.boxes.size() - 1;
    const std::vector<std::uint64_t> along = scene.walk(AabbRay(Vector3f(0, 4.3f, 0.5f), Vector3f::UnitX(), 100.0f));
    const Aabb3& b = scene.boxes[bar];
    const float lower = scene.grid.origin().x();
    const float cell = scene.grid.cell_size().x();
    // Index of the last cell minus index of the first, plus one. With a lower bound of 0 and a
    // cell size of 2, the bar would span floor(4.75) - floor(0.1) + 1 = 5 cells.
    const float cells_spanned = std::floor((b.max.x() - lower) / cell) - std::floor((b.min.x() - lower) / cell) + 1;
    EXPECT_EQ(std::count(along.begin(), along.end(), bar), static_cast<std::ptrdiff_t>(cells_spanned));
    // Keeps the count meaningful: a bar within a single cell could not show the repeats.
    EXPECT_GE(cells_spanned, 3.0f);
}

/// A world of one box on the world link around the origin, one far box on
/// a free body, a floor plane at z = -1 and a wall plane x = 10 facing −x.
class WorldGathering : public ::testing::TestWithParam<Algorithm> {
protected:
    void SetUp() override {
        using scene::ShapeType;
        // A sphere of radius 0.5 centred at x = 5, so a ray along +x from the origin meets its
        // bounds at about 4.5.
        auto w = scene::world_of({free_solid("far", scene::geom(ShapeType::Sphere, {0.5f, 0, 0}, Vector3f(5, 0, 0), "far_box"))});
        auto wall_geom = scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Vector3f(10, 0, 0), "wall");
        // A quarter turn of -90 degrees about y takes the local z axis to -x, so the wall faces
        // back towards the origin.
        wall_geom.orientation = Eigen::Quaternionf(Eigen::AngleAxisf(-1.5707964f, Vector3f::UnitY()));
        w.hierarchy.geoms = {scene::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}, Vector3f::Zero(), "box"),
                             scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Vector3f(0, 0, -1), "floor"), wall_geom};
        model = std::make_unique<rc::model::Model>(compiled_scene(std::move(w)));
        // Collider indices are looked up by geometry name, so the tests do not depend on the order
        // in which the compiler numbers them.
        box = scene::geometry_collider(*model, "box");
        far_box = scene::geometry_collider(*model, "far_box");
        floor = scene::geometry_collider(*model, "floor");
        wall = scene::geometry_collider(*model, "wall");
        // Must come before the step, which fills the workspace that gather() reads. For Bvh the
        // call changes nothing and the compiled algorithm stays in place.
        use_algorithm(*model, GetParam());
        world = std::make_unique<rc::sim::World>(*model, broad_phase_graph());
        world->step();
    }

    // Reads the workspace left by the step in SetUp(). The direction is normalized here, so
    // `max_distance` and the candidates' `entry` are lengths in world units.
    std::vector<rararerud_raycast::rayaabb::Candidate> gather(const Vector3f& origin, const Vector3f& direction,
                                                              float max_distance) const {
        RaycastCandidates out;
        rararerud_raycast::rayaabb::ray_aabbs(*model, world->state,
                                              world->state.components.get<bp::impls::data::BroadPhaseWorkspace>(),
                                              AabbRay(origin, direction.normalized(), max_distance),
                                              vorrik_utils::mem::mem_pool(), out);
        return out.list;
    }

    // Sorted and without repeats, because the grid may list a collider once per cell. This lets
    // one expected list serve all three algorithms.
    std::vector<std::uint64_t> gathered_ids(const Vector3f& origin, const Vector3f& direction, float max_distance) {
        std::vector<std::uint64_t> ids;
        for (const auto& c : gather(origin, direction, max_distance)) ids.push_back(c.collider);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    std::uint64_t box = 0, far_box = 0, floor = 0, wall = 0;
    std::unique_ptr<rc::model::Model> model;
    // Declared after `model`, so it is destroyed first.
    std::unique_ptr<rc::sim::World> world;
};

TEST_P(WorldGathering, BoxesAndPlanesWithinTheMaximumDistance) {
    const auto inside = gather(Vector3f(0.1f, 0, 0), Vector3f::UnitX(), 100.0f);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside.front().collider, box);
    // The origin lies inside the box, so the ray's line enters it behind the origin, near x =
    // -0.5, which makes the entry negative.
    EXPECT_LT(inside.front().entry, 0.0f);
    // In gathering order the planes come last: the wall at 9.9.
    EXPECT_EQ(inside.back().collider, wall);
    // The wall stands at x = 10 and the ray starts at x = 0.1.
    EXPECT_FLOAT_EQ(inside.back().entry, 9.9f);

    // The floor is absent because the ray runs parallel to it. The ids are sorted to match
    // gathered_ids().
    std::vector<std::uint64_t> along_x{box, far_box, wall};
    std::sort(along_x.begin(), along_x.end());
    EXPECT_EQ(gathered_ids(Vector3f(0.1f, 0, 0), Vector3f::UnitX(), 100.0f), along_x);
    // The sphere's bounds begin about 4.4 away and the wall is at 9.9, both beyond 3.
    EXPECT_EQ(gathered_ids(Vector3f(0.1f, 0, 0), Vector3f::UnitX(), 3.0f), (std::vector{box}));
    // Level with the floor: never; from below the floor, pointing up: listed.
    EXPECT_EQ(gathered_ids(Vector3f(20, 0, -3), Vector3f::UnitZ(), 5.0f), (std::vector{floor}));
    // The floor is 2 above the origin, so a length of 5 reaches it and 1.5 does not.
    EXPECT_EQ(gathered_ids(Vector3f(20, 0, -3), Vector3f::UnitZ(), 1.5f), (std::vector<std::uint64_t>{}));
    // A maximum distance of 0: boxes around the origin and planes through it.
    EXPECT_EQ(gathered_ids(Vector3f(0.2f, 0, 0), Vector3f(1, 0, 1), 0.0f), (std::vector{box}));
    // The origin lies exactly on the floor plane, so the entry is 0 and still counts as within a
    // maximum of 0.
    EXPECT_EQ(gathered_ids(Vector3f(3, 0, -1), Vector3f(1, 0, 1), 0.0f), (std::vector{floor}));
    // Starting 0.01 below the floor, the slanted ray needs about 0.014 to reach it, which already
    // exceeds 0.
    EXPECT_EQ(gathered_ids(Vector3f(3, 0, -1.01f), Vector3f(1, 0, 1), 0.0f), (std::vector<std::uint64_t>{}));
}

// Runs the same expectations once per algorithm, with name() supplying the readable suffix of each
// test.
INSTANTIATE_TEST_SUITE_P(Algorithms, WorldGathering,
                         ::testing::Values(Algorithm::Bvh, Algorithm::Grid, Algorithm::BruteForce),
                         [](const auto& info) { return std::string(name(info.param)); });

}  // namespace
