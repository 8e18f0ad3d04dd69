#include "meshes.hpp"

#include <rararerud_coacd/inner.hpp>
#include <rararerud_sdf_cooking/bvh.hpp>

#include <gtest/gtest.h>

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

double mesh_volume(const MeshData& mesh) {
    double six = 0.0;
    for (const auto& tri : *mesh.triangles) {
        six += mesh.vertices[tri[0]].cast<double>().dot(
            mesh.vertices[tri[1]].cast<double>().cross(mesh.vertices[tri[2]].cast<double>()));
    }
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
    const char* name;
    MeshData mesh;
    std::size_t min_parts;
    std::size_t max_parts;
    /// Only shapes whose parts can be exact compare volumes.
    bool exact_volume;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, SplitIntoConvexPartsWithinTheThresholdThatCoverTheMesh) {
    const ShapeCase& shape = GetParam();
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    const DecomposeResult result = decompose_convex(shape.mesh, config);
    EXPECT_GE(result.part_count, shape.min_parts);
    EXPECT_LE(result.part_count, shape.max_parts);

    const auto bvh = mesh_bvh(shape.mesh);
    const Eigen::Vector3f low = bvh.nodes[0].min;
    const Eigen::Vector3f high = bvh.nodes[0].max;
    const double diagonal = (high - low).norm();
    double parts_volume = 0.0;
    for (const ConvexMeshPart& part : result.parts) {
        parts_volume += volume(part);
        for (std::uint32_t v = 0; v < part.vertices.size(); ++v) {
            EXPECT_LE(outside_distance(part, vertex(part, v)), 1e-5 * diagonal) << "not convex";
        }
        // Every point of the part's surface lies within the threshold of the mesh.
        for (const auto& tri : part.triangles) {
            const Vec3 centre = (vertex(part, tri[0]) + vertex(part, tri[1]) + vertex(part, tri[2])) / 3.0;
            for (const Vec3& p : {vertex(part, tri[0]), centre}) {
                const float d = rararerud_sdf_cooking::bvh::signed_distance_to_mesh(p.cast<float>(), bvh);
                EXPECT_LE(d, config.threshold * diagonal * 1.01);
            }
        }
    }
    if (shape.exact_volume) EXPECT_NEAR(parts_volume, mesh_volume(shape.mesh), 0.02 * mesh_volume(shape.mesh));

    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int covered = 0;
    for (int i = 0; i < 400; ++i) {
        const Eigen::Vector3f p = low + (high - low).cwiseProduct(Eigen::Vector3f(unit(random), unit(random), unit(random)));
        if (rararerud_sdf_cooking::bvh::signed_distance_to_mesh(p, bvh) >= 0.0f) continue;
        const bool inside = std::any_of(result.parts.begin(), result.parts.end(), [&](const ConvexMeshPart& part) {
            return outside_distance(part, p.cast<double>()) <= 1e-5 * diagonal;
        });
        EXPECT_TRUE(inside) << p.transpose();
        ++covered;
    }
    EXPECT_GT(covered, 50);
}

INSTANTIATE_TEST_SUITE_P(Table, Shapes,
                         ::testing::Values(ShapeCase{"convex", t::box(2, 1, 0.5f), 1, 1, true},
                                           ShapeCase{"l_prism", t::l_prism(), 2, 2, true},
                                           ShapeCase{"u_prism", t::u_prism(), 3, 3, true},
                                           ShapeCase{"torus", t::torus(1.0f, 0.3f, 32, 16), 4, 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

bool same_parts(const DecomposeResult& a, const DecomposeResult& b) {
    if (a.part_count != b.part_count) return false;
    for (std::size_t i = 0; i < a.part_count; ++i) {
        if (a.parts[i].vertices != b.parts[i].vertices || a.parts[i].triangles != b.parts[i].triangles) return false;
    }
    return true;
}

TEST(Decomposition, IsTheSameOnEveryRunAndThreadCount) {
    const MeshData mesh = t::torus(1.0f, 0.3f, 16, 8);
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

TEST(Decomposition, MergesNeighboursOnlyWhileTheUnionStaysWithinTheThreshold) {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = true;
    // The L's two boxes form no convex union.
    EXPECT_EQ(decompose_convex(t::l_prism(), config).part_count, 2u);

    // Greedy cuts leave a ring with parts that can be joined again.
    config.threshold = 0.1;
    config.mcts_iteration = 5;
    const MeshData ring = t::torus(1.0f, 0.3f, 32, 8);
    const std::size_t merged = decompose_convex(ring, config).part_count;
    config.merge = false;
    const std::size_t split = decompose_convex(ring, config).part_count;
    EXPECT_LT(merged, split);
    EXPECT_GE(merged, 4u);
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
