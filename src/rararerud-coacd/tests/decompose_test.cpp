#include "test_support/solid_meshes.hpp"

#include <rararerud_coacd/concavity.hpp>
#include <rararerud_coacd/inner.hpp>
#include <rararerud_sdf_cooking/bvh.hpp>
#include <rararerud_sdf_cooking/winding.hpp>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

namespace {

using namespace rararerud_coacd;
namespace t = rararerud_coacd::testing;
using tarquen_scene_descriptor::assets::MeshData;
using Vec3 = Eigen::Vector3d;

// Triangles lower than this over their longest edge are slivers.
constexpr double kSliverHeight = 1e-6;

Vec3 vertex(const ConvexMeshPart& part, std::uint32_t i) {
    return {part.vertices[i][0], part.vertices[i][1], part.vertices[i][2]};
}

double volume(const ConvexMeshPart& part) {
    double six = 0.0;
    for (const auto& tri : part.triangles) six += vertex(part, tri[0]).dot(vertex(part, tri[1]).cross(vertex(part, tri[2])));
    return six / 6.0;
}

// Signed distances of `p` to the part's face planes; all <= 0 inside. Hull
// faces merged from coplanar points may be fanned into slivers whose
// rounded normals say nothing: their planes are left out.
double outside_distance(const ConvexMeshPart& part, const Vec3& p) {
    double worst = -std::numeric_limits<double>::infinity();
    for (const auto& tri : part.triangles) {
        const Vec3 a = vertex(part, tri[0]);
        const Vec3 b = vertex(part, tri[1]);
        const Vec3 c = vertex(part, tri[2]);
        const Vec3 n = (b - a).cross(c - a);
        const double longest = std::max({(b - a).norm(), (c - b).norm(), (a - c).norm()});
        if (!(n.norm() > kSliverHeight * longest)) continue;
        worst = std::max(worst, n.normalized().dot(p - a));
    }
    return worst;
}

rararerud_sdf_cooking::bvh::SdfBuildBvh mesh_bvh(const MeshData& mesh) {
    std::vector<rararerud_sdf_cooking::bvh::Triangle> triangles;
    for (const auto& tri : *mesh.triangles) {
        triangles.push_back({{mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]}});
    }
    return rararerud_sdf_cooking::bvh::SdfBuildBvh(std::move(triangles));
}

struct ShapeCase {
    std::string name;
    MeshData mesh;
    /// The solid's volume; for a mesh with a hole, the closed mesh's.
    double volume;
    std::size_t min_parts;
    std::size_t max_parts;
    /// How far the parts' total volume may lie from the solid's, as a share.
    double volume_tolerance;
    /// The share of the solid's points that may lie outside every part: none
    /// for a closed mesh, whose parts hull its pieces.
    double uncovered = 0.0;
};

// Part counts and volumes reached at threshold 0.05. A thin curved wall
// (revolved cup, bowl) takes many parts: each part's hull spans a chord of
// the wall, and the hull volume beyond the part bounds that chord.
std::vector<ShapeCase> shape_cases() {
    struct Bounds {
        std::size_t min_parts;
        std::size_t max_parts;
        double volume_tolerance;
    };
    const std::map<std::string, Bounds> bounds = {
        {"open_box_0_3", {5, 5, 0.05}},  {"open_box_0_6", {5, 5, 0.05}}, {"open_box_1_0", {5, 5, 0.05}},
        {"open_box_2_0", {5, 5, 0.05}},  {"mug", {8, 10, 0.05}},         {"revolved_cup", {20, 40, 0.05}},
        {"bowl", {30, 64, 0.15}},        {"l_prism", {2, 2, 0.02}},      {"u_prism", {3, 3, 0.02}},
        {"chair", {5, 8, 0.05}},         {"torus", {8, 20, 0.05}},       {"holed_u_prism", {3, 8, 0.05}},
    };
    std::vector<ShapeCase> cases;
    const MeshData convex = t::box(2, 1, 0.5f);
    cases.push_back({"convex", convex, 1.0, 1, 1, 0.02});
    for (t::TableShape& shape : t::shape_table()) {
        const Bounds& b = bounds.at(shape.name);
        // The hole's opening is no surface the parts can be hulled to.
        const double uncovered = shape.name == "holed_u_prism" ? b.volume_tolerance : 0.0;
        cases.push_back(
            {shape.name, std::move(shape.mesh), shape.volume, b.min_parts, b.max_parts, b.volume_tolerance, uncovered});
    }
    const MeshData fine_torus = t::torus(1.0f, 0.3f, 32, 16);
    cases.push_back({"fine_torus", fine_torus, t::signed_volume(fine_torus), 8, 24, 0.05});
    return cases;
}

void PrintTo(const ShapeCase& shape, std::ostream* out) { *out << shape.name; }

// Every part is convex and no thinner than a thousandth of the solid; no
// more than `uncovered` of the points of the solid (holes closed by the
// winding number) lie outside every part. Returns the parts' volume.
double expect_convex_parts_covering(const MeshData& mesh, const DecomposeResult& result, double solid_volume,
                                    double uncovered) {
    const auto bvh = mesh_bvh(mesh);
    const rararerud_sdf_cooking::bvh::WindingNumbers winding(bvh);
    const Eigen::Vector3f low = bvh.nodes[0].min;
    const Eigen::Vector3f high = bvh.nodes[0].max;
    const double diagonal = (high - low).norm();
    double parts_volume = 0.0;
    for (const ConvexMeshPart& part : result.parts) {
        parts_volume += volume(part);
        EXPECT_GE(volume(part), 1e-3 * solid_volume) << "sliver part";
        for (std::uint32_t v = 0; v < part.vertices.size(); ++v) {
            EXPECT_LE(outside_distance(part, vertex(part, v)), 1e-5 * diagonal) << "not convex";
        }
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int inside = 0;
    int covered = 0;
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Vector3f p = low + (high - low).cwiseProduct(Eigen::Vector3f(unit(random), unit(random), unit(random)));
        if (winding.at(p) < 0.5) continue;
        ++inside;
        covered += std::any_of(result.parts.begin(), result.parts.end(), [&](const ConvexMeshPart& part) {
            return outside_distance(part, p.cast<double>()) <= 1e-5 * diagonal;
        });
    }
    EXPECT_GT(inside, 50);
    EXPECT_GE(covered, inside * (1.0 - uncovered));
    return parts_volume;
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, SplitIntoConvexPartsWithinTheThresholdThatCoverTheSolid) {
    const ShapeCase& shape = GetParam();
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    const DecomposeResult result = decompose_convex(shape.mesh, config);
    EXPECT_GE(result.part_count, shape.min_parts);
    EXPECT_LE(result.part_count, shape.max_parts);
    const double parts_volume = expect_convex_parts_covering(shape.mesh, result, shape.volume, shape.uncovered);
    EXPECT_LE(concavity_reached(shape.mesh, result.parts, false), config.threshold);
    EXPECT_NEAR(parts_volume, shape.volume, shape.volume_tolerance * shape.volume);
}

INSTANTIATE_TEST_SUITE_P(Table, Shapes, ::testing::ValuesIn(shape_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Decomposition, ContainersKeepTheirCavityOpenAtCoarserThresholds) {
    // Thin curved walls take more parts as the threshold falls; the mug's
    // handle touches its wall without sharing an edge.
    struct Case {
        std::string shape;
        double threshold;
        /// How far the parts' total volume may exceed the solid's, as a share.
        double volume_excess;
    };
    const std::vector<Case> cases = {
        {"bowl", 0.1, 0.4}, {"bowl", 0.07, 0.25}, {"revolved_cup", 0.1, 0.15}, {"revolved_cup", 0.07, 0.05},
        {"mug", 0.1, 0.05},
    };
    const std::vector<t::TableShape> table = t::shape_table();
    for (const Case& c : cases) {
        const t::TableShape& shape =
            *std::find_if(table.begin(), table.end(), [&](const t::TableShape& s) { return s.name == c.shape; });
        SCOPED_TRACE(c.shape + " at " + std::to_string(c.threshold));
        CoACDConfig config;
        config.threshold = c.threshold;
        const DecomposeResult result = decompose_convex(shape.mesh, config);
        const double parts_volume = expect_convex_parts_covering(shape.mesh, result, shape.volume, 0.0);
        EXPECT_LE(parts_volume, (1.0 + c.volume_excess) * shape.volume);
        EXPECT_LE(concavity_reached(shape.mesh, result.parts, false), c.threshold);
    }
}

bool same_parts(const DecomposeResult& a, const DecomposeResult& b) {
    if (a.part_count != b.part_count) return false;
    for (std::size_t i = 0; i < a.part_count; ++i) {
        if (a.parts[i].vertices != b.parts[i].vertices || a.parts[i].triangles != b.parts[i].triangles) return false;
    }
    return true;
}

TEST(Decomposition, IsTheSameOnEveryRunAndThreadCount) {
    // A closed ring cut along its creases, and a mesh with a hole.
    for (const MeshData& mesh : {t::torus(1.0f, 0.3f, 16, 8), t::holed_u_prism()}) {
        CoACDConfig config;
        config.threshold = 0.1;
        config.pca = true;
        config.sample_resolution = 400;
        config.mcts_iteration = 5;
        const DecomposeResult first = decompose_convex(mesh, config);
        const DecomposeResult second = decompose_convex(mesh, config);
        EXPECT_TRUE(same_parts(first, second));

        std::vector<std::optional<DecomposeResult>> results(16);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] { results[i] = decompose_convex(mesh, config); });
        }
        for (std::thread& thread : threads) thread.join();
        for (const auto& result : results) {
            ASSERT_TRUE(result);
            EXPECT_TRUE(same_parts(first, *result));
        }
    }
}

TEST(Decomposition, HonoursThePartLimitBoxesAndTheVertexCap) {
    CoACDConfig config;
    config.threshold = 0.01;
    config.max_convex_hull = 2;
    EXPECT_EQ(decompose_convex(t::u_prism(), config).part_count, 2u);

    config.max_convex_hull = -1;
    config.apx_mode = CoACDApxMode::Box;
    for (const ConvexMeshPart& part : decompose_convex(t::l_prism(), config).parts) {
        EXPECT_EQ(part.vertices.size(), 8u);
        EXPECT_EQ(part.triangles.size(), 12u);
        EXPECT_GT(volume(part), 0.0);
    }

    config.apx_mode = CoACDApxMode::Ch;
    config.decimate = true;
    config.max_ch_vertex = 6;
    config.max_convex_hull = 1;
    const DecomposeResult capped = decompose_convex(t::torus(1.0f, 0.3f, 16, 8), config);
    ASSERT_EQ(capped.part_count, 1u);
    EXPECT_LE(capped.parts[0].vertices.size(), 6u);
}

TEST(Decomposition, NearTiesGoToTheMoreEvenCut) {
    // Every cut through a ring ties within the sampling noise; taking the
    // lowest sample instead of the most even cut leaves six parts.
    CoACDConfig config;
    config.threshold = 0.1;
    config.merge = false;
    MeshData ring = t::torus(1.0f, 0.3f, 48, 12);
    ring.triangles->pop_back();
    EXPECT_LE(decompose_convex(ring, config).part_count, 4u);
}

TEST(Decomposition, JoinsATinyPartToItsNeighbour) {
    // A box with a tab of 0.04 % of its volume: cutting the tab off leaves a
    // part too small to emit.
    const MeshData tabbed =
        t::prism({{0, 0}, {2, 0}, {2, 1}, {1.02f, 1}, {1.02f, 1.04f}, {1, 1.04f}, {1, 1}, {0, 1}},
                 {{0, 0, 2, 1}, {1, 1, 1.02f, 1.04f}}, 1);
    CoACDConfig config;
    config.threshold = 0.005;
    config.merge = false;
    const DecomposeResult result = decompose_convex(tabbed, config);
    ASSERT_GE(result.part_count, 1u);
    for (const ConvexMeshPart& part : result.parts) EXPECT_GE(volume(part), 1e-3 * t::signed_volume(tabbed));
}

TEST(Decomposition, MergesNeighboursOnlyWhileTheUnionStaysWithinTheThreshold) {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = true;
    // The L's two boxes form no convex union.
    EXPECT_EQ(decompose_convex(t::l_prism(), config).part_count, 2u);

    // Greedy cuts around a hole leave parts that can be joined again, down
    // to the U's three.
    const MeshData holed = t::holed_u_prism();
    const std::size_t merged = decompose_convex(holed, config).part_count;
    config.merge = false;
    const std::size_t split = decompose_convex(holed, config).part_count;
    EXPECT_LT(merged, split);
    EXPECT_GE(merged, 3u);
}

TEST(Decomposition, PreprocessingSearchesACoarseCopyButHullsTheFullSurface) {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    config.preprocess_mode = CoACDPreprocessMode::On;
    config.prep_resolution = 5;
    const MeshData ring = t::torus(1.0f, 0.3f, 48, 12);
    const DecomposeResult result = decompose_convex(ring, config);
    ASSERT_GE(result.part_count, 4u);
    // The parts reach the fine ring's outer rim, which the coarse copy cuts.
    double farthest = 0.0;
    for (const ConvexMeshPart& part : result.parts) {
        for (std::uint32_t v = 0; v < part.vertices.size(); ++v) farthest = std::max(farthest, vertex(part, v).head<2>().norm());
    }
    EXPECT_NEAR(farthest, 1.3, 1e-5);
}

TEST(Decomposition, ExtrudedPartsOverlapAcrossTheCut) {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    config.extrude = true;
    config.extrude_margin = 0.1;
    const DecomposeResult result = decompose_convex(t::l_prism(), config);
    ASSERT_EQ(result.part_count, 2u);
    double total = 0.0;
    for (const ConvexMeshPart& part : result.parts) total += volume(part);
    EXPECT_GT(total, 3.05);
}

}  // namespace
