/*
 * Checks how render meshes are built from scene-descriptor meshes and from height fields. The
 * descriptor tests start from one small folded mesh and alter single attributes to see what is
 * computed, what is kept and what is refused. A mesh without triangles or a height field with too
 * few samples throws, while failed tangent generation only costs the tangents and logs a warning.
 */
#include <zirivirid/io/render/error.hpp>
#include <zirivirid/io/render/tsd_mesh.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

namespace zirivirid::io::render {
namespace {

namespace assets = tarquen_scene_descriptor::assets;

// A right triangle of legs 1 and a second one folded up by 90 degrees.
assets::MeshData folded() {
    assets::MeshData mesh;
    mesh.name = "fold";
    // Vertices 0 and 1 lie on the fold and belong to both triangles, while 2 and 3 belong to one
    // each. That makes averaged and single-face normals distinguishable.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    mesh.triangles = std::vector<assets::Triangle>{{0, 1, 2}, {0, 3, 1}};
    mesh.texcoord = std::vector<Eigen::Vector2f>{{0, 0}, {1, 0}, {0, 1}, {0, 2}};
    return mesh;
}

TEST(FromTsdMesh, NormalsAreAreaWeightedAndTangentsFollowTheNormalMap) {
    const auto mesh = from_tsd_mesh(folded(), false);
    mesh.validate();
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 3, 1}));
    EXPECT_EQ(mesh.uvs[3], Eigen::Vector2f(0, 2));
    // The second triangle (area 1, normal +y) outweighs the first (area 1/2, +z).
    EXPECT_TRUE(mesh.normals[0].isApprox(Eigen::Vector3f(0, 2, 1).normalized())) << mesh.normals[0].transpose();
    // Vertex 2 is used by the first triangle alone, so its normal is that face's +z.
    EXPECT_TRUE(mesh.normals[2].isApprox(Eigen::Vector3f::UnitZ()));
    EXPECT_FALSE(mesh.tangents);

    const auto mapped = from_tsd_mesh(folded(), true);
    ASSERT_TRUE(mapped.tangents);
    // A tangent's first three components are its direction, which must be perpendicular to the
    // vertex normal.
    EXPECT_NEAR((*mapped.tangents)[2].head<3>().dot(mapped.normals[2]), 0.0f, 1e-6f);

    // Supplied normals and tangents must come through unchanged. Computed ones would differ:
    // vertex 1 would get the direction (0, 2, 1), not +x. Missing texture coordinates become
    // zeros.
    assets::MeshData given = folded();
    given.texcoord.reset();
    given.normal = std::vector<Eigen::Vector3f>(4, Eigen::Vector3f::UnitX());
    given.tangents = std::vector<Eigen::Vector4f>(4, Eigen::Vector4f(0, 1, 0, -1));
    const auto kept = from_tsd_mesh(given, true);
    kept.validate();
    EXPECT_EQ(kept.normals[1], Eigen::Vector3f::UnitX());
    EXPECT_EQ((*kept.tangents)[1], Eigen::Vector4f(0, 1, 0, -1));
    EXPECT_EQ(kept.uvs[1], Eigen::Vector2f::Zero());
}

TEST(FromTsdMesh, AMeshWithoutTrianglesIsRefused) {
    // An absent triangle list and an empty one are refused alike, with the same message.
    for (auto triangles : {std::optional<std::vector<assets::Triangle>>{}, std::optional(std::vector<assets::Triangle>{})}) {
        assets::MeshData mesh = folded();
        mesh.triangles = triangles;
        EXPECT_THROW(
            {
                try {
                    from_tsd_mesh(mesh, false);
                } catch (const RenderAssetsError& error) {
                    EXPECT_STREQ(error.what(), "canonical render mesh must have explicit triangles");
                    // Rethrown so that the surrounding macro still sees the exception type after
                    // the message has been checked.
                    throw;
                }
            },
            RenderAssetsError);
    }
}

TEST(FromTsdMesh, AFailedTangentGenerationOnlyWarns) {
    const vorrik_log::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    assets::MeshData mesh = folded();
    mesh.normal = std::vector<Eigen::Vector3f>(3, Eigen::Vector3f::UnitZ());  // one short
    // Three normals for four vertices make the tangent step fail, but the call still returns a
    // mesh.
    const auto built = from_tsd_mesh(mesh, true);
    EXPECT_FALSE(built.tangents);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("tsd mesh \"fold\" tangent generating failed : mesh attribute normals"))
        << messages[0];
    EXPECT_TRUE(messages[0].ends_with(", normal map may not work correctly.")) << messages[0];
}

TEST(HfieldMesh, TwoByTwoSamplesGiveOneCellOfSixFlatVertices) {
    rararerud_core::model::hfield::HField hfield;
    hfield.nrow = 2;
    hfield.ncol = 2;
    // Two samples per axis span one cell of 2 by 1 centred on the origin, so x runs from -1 to 1
    // and y from -0.5 to 0.5.
    hfield.cell_size = {2.0f, 1.0f};
    hfield.heights = {0.0f, 1.0f, 0.0f, 0.0f};  // (r, c) = (0, 1) raised
    const auto mesh = hfield_mesh(hfield);
    mesh.validate();
    ASSERT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    // The diagonal's two corners appear in both triangles, because a shared vertex could not hold
    // two flat normals.
    const std::vector<Eigen::Vector3f> corners{{-1, -0.5f, 0}, {1, -0.5f, 1}, {-1, 0.5f, 0},
                                               {1, -0.5f, 1},  {1, 0.5f, 0},  {-1, 0.5f, 0}};
    // Both axes use the same scale: u reaches 1 over the side of length 2, v only 0.5 over the
    // side of length 1.
    const std::vector<Eigen::Vector2f> uvs{{0, 0}, {1, 0}, {0, 0.5f}, {1, 0}, {1, 0.5f}, {0, 0.5f}};
    for (std::size_t v = 0; v < 6; ++v) {
        EXPECT_TRUE(mesh.positions[v].isApprox(corners[v])) << v << ": " << mesh.positions[v].transpose();
        EXPECT_TRUE(mesh.uvs[v].isApprox(uvs[v])) << v;
    }
    for (std::size_t t = 0; t < 2; ++t) {
        const Eigen::Vector3f& a = mesh.positions[3 * t];
        const Eigen::Vector3f face = (mesh.positions[3 * t + 1] - a).cross(mesh.positions[3 * t + 2] - a).normalized();
        EXPECT_GT(face.z(), 0.0f);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(mesh.normals[3 * t + k].isApprox(face)) << t;
    }
    // The two triangles are not coplanar: flat normals differ per face.
    EXPECT_FALSE(mesh.normals[0].isApprox(mesh.normals[3]));
    EXPECT_FALSE(mesh.tangents);

    // Three heights no longer fill 2 * 2 samples.
    hfield.heights.pop_back();
    EXPECT_THROW(hfield_mesh(hfield), RenderAssetsError);
}

}  // namespace
}  // namespace zirivirid::io::render
