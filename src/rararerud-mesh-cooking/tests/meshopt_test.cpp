/*
 * Checks simplify on generated grids: the result has no unused vertices, keeps just the attributes
 * the input had, and reaches its target on a flat surface. A mesh without a triangle list makes it
 * panic.
 */
#include <rararerud_mesh_cooking/toolkit/meshopt.hpp>

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <set>

namespace {

using tarquen_scene_descriptor::assets::MeshData;
using rararerud_mesh_cooking::toolkit::simplify;

// A bumpy grid of `n` by `m` quads, two triangles each.
MeshData grid(int n, int m) {
    MeshData mesh;
    mesh.name = "grid";
    mesh.triangles.emplace();
    mesh.tangents.emplace();
    for (int y = 0; y <= m; ++y) {
        for (int x = 0; x <= n; ++x) {
            // The heights run from 0 to 1.2 in steps of 0.3: (0, 0) lies at 0 and (1, 0) at 7 % 5
            // * 0.3 = 0.6, so neighbouring quads aren't coplanar.
            mesh.vertices.emplace_back(static_cast<float>(x), static_cast<float>(y), ((x * 7 + y * 3) % 5) * 0.3f);
            mesh.tangents->emplace_back(1.0f, 0.0f, 0.0f, -1.0f);
        }
    }
    // Vertices lie row by row with n + 1 in each: for n = 10, at(2, 1) is 13.
    const auto at = [&](int x, int y) { return static_cast<std::uint32_t>(y * (n + 1) + x); };
    for (int y = 0; y < m; ++y) {
        for (int x = 0; x < n; ++x) {
            mesh.triangles->push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.triangles->push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

TEST(Simplify, ReducesWithoutUnusedVerticesAndKeepsTheAttributesItHas) {
    const MeshData mesh = grid(10, 10);
    ASSERT_EQ(mesh.triangles->size(), 200u);
    const MeshData out = simplify(mesh);
    EXPECT_EQ(out.name, "simplified:grid");
    EXPECT_LE(out.triangles->size(), mesh.triangles->size());
    EXPECT_FALSE(out.normal);
    EXPECT_FALSE(out.texcoord);
    ASSERT_TRUE(out.tangents);
    EXPECT_EQ(out.tangents->size(), out.vertices.size());
    EXPECT_EQ(out.tangents->front(), Eigen::Vector4f(1, 0, 0, -1));
    std::set<std::uint32_t> used;
    for (const auto& t : *out.triangles) used.insert(t.begin(), t.end());
    EXPECT_EQ(used.size(), out.vertices.size());
    // As many distinct indices as vertices, with the largest one less than that count, means that
    // each vertex is referenced and no index is out of range.
    EXPECT_EQ(*used.rbegin(), out.vertices.size() - 1);
}

TEST(Simplify, AFlatGridFallsToTheTarget) {
    // 100 triangles: a target of 45 indices, which a flat grid reaches.
    MeshData mesh = grid(10, 5);
    // Without the bumps, collapsing an edge inside the grid costs no shape error, so the error
    // limit can't stop the reduction before 45 of the 300 indices.
    for (Eigen::Vector3f& v : mesh.vertices) v.z() = 0.0f;
    ASSERT_EQ(mesh.triangles->size(), 100u);
    const std::size_t indices = simplify(mesh).triangles->size() * 3;
    EXPECT_GT(indices, 0u);
    EXPECT_LE(indices, 45u);
}

TEST(Simplify, RequiresTriangles) {
    MeshData mesh = grid(1, 1);
    // Resets the list instead of emptying it: the precondition is that the optional holds a value.
    mesh.triangles.reset();
    EXPECT_THROW(simplify(mesh), vorrik_utils::Panic);
}

}  // namespace
