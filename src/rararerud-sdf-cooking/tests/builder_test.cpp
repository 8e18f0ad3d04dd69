/*
 * Cooks small in-memory meshes into signed distance octrees and checks them against closed-form
 * distances, structural rules and exact message texts. An octree is read in two ways: through its
 * leaves, found by Morton code or walked in full, and through the runtime field rebuilt from
 * copies of those leaves. The meshes are simple enough that the expected bounds, depths and
 * triangle indices can be worked out by hand.
 */
#include "test_support/distance_meshes.hpp"

#include <rararerud_sdf_cooking/builder.hpp>

#include <morton_octree/bound.hpp>
#include <phys_collision/shapes/sdf/octree.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>

namespace rararerud_sdf_cooking::builder {
namespace {

namespace assets = tarquen_scene_descriptor::assets;
using V = Eigen::Vector3f;
using test::box_mesh;
using test::sphere_mesh;

// The first term is the distance outside the box, the second the negative depth inside it. With
// half sides (0.5, 1, 1.5) around the origin, (1.5, 0, 0) gives q = (1, -1, -1.5) and so 1, while
// the centre gives -0.5.
float box_distance(const V& p, const V& lo, const V& hi) {
    const V q = (p - (lo + hi) / 2).cwiseAbs() - (hi - lo) / 2;
    return q.cwiseMax(0.0f).norm() + std::min(q.maxCoeff(), 0.0f);
}

// Both lookups are dereferenced unchecked, so p must lie inside the root box and be covered by a
// leaf.
const morton_octree::MortonLeaf<SdfCornerDistances>& leaf_at(const SdfOctree& octree, const V& p) {
    const auto code = morton_octree::bound::point_to_morton_code(octree.root_bound(), octree.max_depth(), p);
    return *octree.find_leaf(*code);
}

// The cooked field, read back through the runtime field, stays within one
// cell edge (plus the mesh's own chord error) of the analytic distance.
TEST(SdfOctreeCooking, FieldAgreesWithAnalyticDistanceWithinTheCellSize) {
    struct Case {
        const char* name;
        assets::MeshData mesh;
        std::function<float(const V&)> analytic;
        // Slack for the faceted surface: 0 for the cuboid, whose mesh is exact, and about 0.0086
        // for the sphere.
        float chord_error;
    };
    const V lo(-0.5f, -1.0f, -1.5f), hi(0.5f, 1.0f, 1.5f);
    const Case cases[] = {
        {"cuboid", box_mesh(lo, hi), [&](const V& p) { return box_distance(p, lo, hi); }, 0.0f},
        {"sphere", sphere_mesh(1.0f, 48, 24), [](const V& p) { return p.norm() - 1.0f; },
         1.0f - float(std::cos(std::numbers::pi / 24))},
    };
    // One generator with a fixed seed serves both cases, so reordering them changes the points
    // each one gets.
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        const SdfOctreeData data = build_sdf_octree_data(c.mesh, std::nullopt);
        const auto field = phys_collision::shapes::sdf::octree::SdfOctreeField::from_leaves(
            data.octree.root_bound(), data.octree.max_depth(),
            std::vector(data.octree.leaves().begin(), data.octree.leaves().end()));
        const auto& root = data.octree.root_bound();
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int n = 0; n < 2000; ++n) {
            const V p = root.min + (root.max - root.min).cwiseProduct(V(u(rng), u(rng), u(rng)));
            const auto& leaf = leaf_at(data.octree, p);
            const auto box = morton_octree::bound::leaf_bound(root, data.octree.max_depth(), leaf.key);
            // The tolerance follows the leaf that holds p, so a coarse leaf may be further off
            // than a fine one.
            const float cell = (box.max - box.min).maxCoeff();
            const float cooked = std::get<float>(field.signed_distance(p));
            EXPECT_NEAR(cooked, c.analytic(p), cell + c.chord_error) << c.name << " at " << p.transpose();
        }
    }
}

// Corner k sits at max x for bit 2, max y for bit 1, max z for bit 0; the
// cuboid's unequal sides tell the axes apart.
TEST(SdfOctreeCooking, LeafCornersFollowTheOctantOrder) {
    const V lo(-0.5f, -1.0f, -1.5f), hi(0.5f, 1.0f, 1.5f);
    const SdfOctreeData data = build_sdf_octree_data(box_mesh(lo, hi), std::nullopt);
    const auto& root = data.octree.root_bound();
    for (const auto& leaf : data.octree.leaves()) {
        const auto box = morton_octree::bound::leaf_bound(root, data.octree.max_depth(), leaf.key);
        for (int k = 0; k < 8; ++k) {
            // For example, k = 5 is binary 101 and picks max x, min y and max z.
            const V corner(k & 4 ? box.max.x() : box.min.x(), k & 2 ? box.max.y() : box.min.y(),
                           k & 1 ? box.max.z() : box.min.z());
            ASSERT_NEAR(leaf.data[k], box_distance(corner, lo, hi), 1e-5f) << "corner " << k;
        }
    }
}

// The root box is the scaled vertices' box widened by a tenth of its extent
// on each side; surface leaves reach the deepest level; face neighbours
// differ by at most one level.
TEST(SdfOctreeCooking, RootMarginRefinementAndGrading) {
    const SdfOctreeData data = build_sdf_octree_data(box_mesh(V(0, 0, 0), V(1, 1, 1)), V(2.0f, 1.0f, 0.5f));
    // Exact comparison works because corners at 0 and 1 times these scales are exact in float; the
    // margins below are not, hence isApprox.
    EXPECT_EQ(data.mesh_bound.min, V(0, 0, 0));
    EXPECT_EQ(data.mesh_bound.max, V(2.0f, 1.0f, 0.5f));
    EXPECT_TRUE(data.octree.root_bound().min.isApprox(V(-0.2f, -0.1f, -0.05f)));
    EXPECT_TRUE(data.octree.root_bound().max.isApprox(V(2.2f, 1.1f, 0.55f)));
    EXPECT_EQ(data.octree.max_depth(), kSdfMaxDepth);

    constexpr int n = 1 << kSdfMaxDepth;
    // One entry per finest cell; a -1 that survives the fill means a gap between the leaves.
    std::vector<int> depth(n * n * n, -1);
    const auto at = [&](int x, int y, int z) -> int& { return depth[(x * n + y) * n + z]; };
    for (const auto& leaf : data.octree.leaves()) {
        // Spreads a leaf's depth over the finest cells it covers, so neighbours of different sizes
        // can be compared cell by cell.
        const auto g = morton_octree::key::grid_aabb(leaf.key, kSdfMaxDepth);
        for (auto x = g.min[0]; x < g.max[0]; ++x)
            for (auto y = g.min[1]; y < g.max[1]; ++y)
                for (auto z = g.min[2]; z < g.max[2]; ++z) at(x, y, z) = leaf.key.depth;
    }
    // The face x = 0 of the mesh lies in the finest cells 5 and 6 along x.
    EXPECT_EQ(at(5, 30, 30), kSdfMaxDepth);
    // This corner lies in the margin, away from the mesh. Without the check, an octree refined to
    // the finest level everywhere would pass.
    EXPECT_LT(at(0, 0, 0), kSdfMaxDepth);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z) {
                const int here = at(x, y, z);
                ASSERT_GE(here, 0);
                // Looking only towards larger indices is enough, as the difference is symmetric.
                // The clamp makes the last cell compare with itself instead of reading past the
                // grid.
                ASSERT_LE(std::abs(here - at(std::min(x + 1, n - 1), y, z)), 1);
                ASSERT_LE(std::abs(here - at(x, std::min(y + 1, n - 1), z)), 1);
                ASSERT_LE(std::abs(here - at(x, y, std::min(z + 1, n - 1))), 1);
            }
}

// A flat square at z = 1 with the mesh spanning z in [0, 2] lies exactly on
// the boundary between the two halves of the root box; the cells on both
// sides of it are refined.
TEST(SdfOctreeCooking, AFaceOnACellBoundaryRefinesBothSides) {
    assets::MeshData mesh;
    // Vertices 0 to 3 form a tetrahedron that sets the z range, which the margin widens to [-0.2,
    // 2.2] with its middle at 1. Vertices 4 to 7 are the square.
    mesh.vertices = {V(0, 0, 0),       V(1, 0, 0),       V(0, 1, 0),       V(0, 0, 2),
                     V(0.2f, 0.2f, 1), V(0.8f, 0.2f, 1), V(0.8f, 0.8f, 1), V(0.2f, 0.8f, 1)};
    mesh.triangles = std::vector<assets::Triangle>{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    const SdfOctreeData data = build_sdf_octree_data(mesh, std::nullopt);
    // Both probes are 0.001 from the square but about 0.47 (0.7 / 1.5) from the plane of the
    // tetrahedron's slanted face, so the square is what calls for the finest depth.
    EXPECT_EQ(leaf_at(data.octree, V(0.6f, 0.6f, 0.999f)).key.depth, kSdfMaxDepth);
    EXPECT_EQ(leaf_at(data.octree, V(0.6f, 0.6f, 1.001f)).key.depth, kSdfMaxDepth);
}

// Collects the warnings of the SDF builder.
class Warnings : public vorrik_log::sink::LogSink {
public:
    void on_record(const vorrik_log::sink::LogRecord& record) override {
        if (record.target == "rararerud_sdf_cooking::builder") messages.push_back(record.message);
    }
    std::vector<std::string> messages;
};

TEST(SdfOctreeCooking, DegenerateTrianglesAreSkippedWithOneWarningSamplingEight) {
    (void)vorrik_log::runtime::initialize(vorrik_log::Level::warn);
    auto warnings = std::make_shared<Warnings>();
    std::optional<vorrik_log::sink::SinkGuard> guard;
    if (auto* controller = vorrik_log::runtime::controller()) guard.emplace(controller->register_sink(warnings));
    assets::MeshData mesh = box_mesh(V(0, 0, 0), V(1, 1, 1));
    mesh.vertices.emplace_back(0.5f, 0.5f, 0.5f);
    mesh.vertices.emplace_back(0.5f, 0.5f, 0.5001f);
    // Corner 8 occurs twice, so these triangles have no area. They follow the cube's 12 as indices
    // 12 to 20, and the expected sample stops after eight, at 19.
    for (int i = 0; i < 9; ++i) mesh.triangles->push_back({8, 9, 8});
    const SdfOctreeData data = build_sdf_octree_data(mesh, std::nullopt);
    // The degenerate triangles sit at the cube's centre, 0.5 from its faces; a finest leaf here
    // would mean they still drove refinement.
    EXPECT_LT(leaf_at(data.octree, V(0.5f, 0.5f, 0.5f)).key.depth, kSdfMaxDepth);
    ASSERT_TRUE(guard);
    EXPECT_EQ(warnings->messages,
              std::vector<std::string>{"SDF mesh 'box' skipped 9 degenerate triangles during SDF build; sample triangle "
                                       "indices: [12, 13, 14, 15, 16, 17, 18, 19]"});
}

TEST(SdfOctreeCooking, RefusesUnusableMeshesWithTheirMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        assets::MeshData mesh;
        std::optional<V> scale;
        const char* message;
    };
    const auto with = [](assets::MeshData mesh, auto change) {
        change(mesh);
        return mesh;
    };
    const assets::MeshData unit = box_mesh(V(0, 0, 0), V(1, 1, 1));
    // The infinite vertex belongs to no triangle, so the bound check has to catch it, and a y
    // scale of 0 flattens the bound. Degenerate triangles are an error only when no proper one is
    // left; otherwise they draw the warning tested above.
    const Case cases[] = {
        {assets::MeshData{}, std::nullopt, "SDF mesh has no vertices"},
        {with(unit, [](auto& m) { m.triangles->clear(); }), std::nullopt, "SDF mesh has no triangles"},
        {assets::MeshData{{V(0, 0, 0), V(1, 0, 0)}, std::nullopt, {}, {}, {}, ""}, std::nullopt,
         "SDF mesh has no triangles"},
        {with(unit, [](auto& m) { (*m.triangles)[3] = {1, 8, 9}; }), std::nullopt,
         "SDF mesh triangle 3 references vertex 8, but vertex count is 8"},
        {with(unit, [&](auto& m) { m.vertices[2].y() = nan; }), std::nullopt,
         "SDF mesh triangle 0 has non-finite vertex coordinates"},
        {with(unit, [](auto& m) { *m.triangles = {{0, 1, 1}, {2, 2, 3}}; }), std::nullopt,
         "SDF mesh triangle 0 is degenerate"},
        {with(unit, [&](auto& m) { m.vertices.emplace_back(inf, 0.0f, 0.0f); }), std::nullopt,
         "SDF octree mesh bound must have positive size on every axis"},
        {unit, V(1.0f, 0.0f, 1.0f), "SDF octree mesh bound must have positive size on every axis"},
    };
    for (const Case& c : cases) {
        try {
            build_sdf_octree_data(c.mesh, c.scale);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const SdfBuildError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace rararerud_sdf_cooking::builder
