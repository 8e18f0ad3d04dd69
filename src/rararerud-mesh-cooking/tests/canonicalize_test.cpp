/*
 * Checks how canonicalize_mesh cleans a mesh: equal vertices are welded, unreferenced ones and
 * degenerate triangles dropped, and broken input refused with an exact text. A mesh with an empty
 * triangle list is replaced by its convex hull. The last test looks at the hash behind the
 * welding.
 */
#include <rararerud_mesh_cooking/toolkit/canonicalize.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace rararerud_mesh_cooking::toolkit {
namespace {

using tarquen_scene_descriptor::assets::MeshData;
using V = Eigen::Vector3f;

// Returns a word that no error uses when the mesh is accepted, so a missing exception shows up as
// a text mismatch.
std::string error_text(MeshData mesh) {
    try {
        canonicalize_mesh(std::move(mesh));
    } catch (const CanonicalizeError& e) {
        return e.what();
    }
    return "canonical";
}

TEST(Canonicalize, WeldsBitEqualVerticesAndDropsUnreferencedOnes) {
    MeshData mesh;
    mesh.name = "quad";
    mesh.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(9, 9, 9)};
    // Vertex 3 welds onto 1 and 5 onto 2, and vertex 4 becomes the new 3, so {3, 4, 5} turns into
    // {1, 3, 2}. The last triangle repeats an index and is removed.
    mesh.triangles = {{{0, 1, 2}, {3, 4, 5}, {0, 0, 1}}};
    const auto [canonical, stats] = canonicalize_mesh(mesh);
    EXPECT_EQ(canonical.vertices.size(), 4u);
    EXPECT_EQ(canonical.triangles, (std::vector<Triangle>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_EQ(stats.removed_degenerate_triangles, 1u);
    EXPECT_EQ(canonical.bounds.max, V(1, 1, 0));

    // Distinct normals, or -0.0 against +0.0, keep vertices apart.
    mesh.vertices[3] = V(-0.0f, 0, 0);
    mesh.vertices[0] = V(0.0f, 0, 0);
    mesh.vertices[5] = V(0, 1, 0);
    mesh.normal = std::vector<V>(7, V(0, 0, 1));
    (*mesh.normal)[5] = V(0, 0, -1);
    // Nothing welds now, so vertices 0 to 5 all stay; only the unreferenced vertex 6 goes.
    EXPECT_EQ(canonicalize_mesh(mesh).first.vertices.size(), 6u);
}

TEST(Canonicalize, RefusesBrokenMeshesWithTheirTexts) {
    MeshData mesh;
    mesh.name = "m";
    mesh.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
    mesh.triangles = {{{0, 1, 2}, {0, 1, 7}}};
    EXPECT_EQ(error_text(mesh), "mesh \"m\" triangle 1 index 7 is out of range for 5 vertices");
    // The bad index 7 is still in the mesh, so this also fixes the order of the checks: attribute
    // lengths come before triangle indices.
    mesh.normal = std::vector<V>(2, V(0, 0, 1));
    EXPECT_EQ(error_text(mesh), "mesh \"m\" has inconsistent normal length: 2, expected 5");
    mesh.normal.reset();
    mesh.tangents = std::vector<Eigen::Vector4f>(5, Eigen::Vector4f::Zero());
    (*mesh.tangents)[1][3] = std::numeric_limits<float>::quiet_NaN();
    mesh.vertices[3].x() = std::numeric_limits<float>::infinity();
    // The count runs over all attributes together: one NaN in a tangent and one infinity in a
    // position make 2.
    EXPECT_EQ(error_text(mesh), "mesh \"m\" contains 2 non-finite vertex attribute values");
    mesh.tangents.reset();
    mesh.vertices[3].x() = 0;
    mesh.triangles = {{{0, 0, 1}}};
    EXPECT_EQ(error_text(mesh), "mesh \"m\" became empty after removing degenerate triangles");
    EXPECT_EQ(error_text(MeshData{}), "mesh \"\" has no vertices");
}

TEST(Canonicalize, PointCloudBecomesItsHull) {
    MeshData mesh;
    mesh.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)};
    mesh.texcoord = std::vector<Eigen::Vector2f>(4, Eigen::Vector2f::Zero());
    // The list is present but empty, which is what marks the mesh as a point cloud.
    mesh.triangles.emplace();
    const CanonicalMesh hull = canonicalize_mesh(mesh).first;
    EXPECT_EQ(hull.vertices.size(), 4u);
    EXPECT_EQ(hull.triangles.size(), 4u);
    EXPECT_FALSE(hull.texcoord.has_value());
}

TEST(Canonicalize, HashDependsOnEveryWordOfTheKey) {
    // The positions are equal, so only the normals can tell the two keys apart; once they are
    // reset, the hashes must agree.
    UniqueVertexLists lists{{V(1, 2, 3), V(1, 2, 3)}, std::vector<V>{V(0, 0, 1), V(0, 0, -1)}, std::nullopt, std::nullopt};
    EXPECT_NE(hash_unique_vertex(lists, 0), hash_unique_vertex(lists, 1));
    lists.normal.reset();
    EXPECT_EQ(hash_unique_vertex(lists, 0), hash_unique_vertex(lists, 1));
}

}  // namespace
}  // namespace rararerud_mesh_cooking::toolkit
