// COLLADA meshes are placed by their nodes: accumulated node transforms,
// instances, the file's unit and its up axis.

#include "test_support/mesh_files.hpp"

#include <common_compiler/mesh/reader.hpp>

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace common_compiler {
namespace {

using test::bytes_of;

// Starts from Eigen's empty box, so a mesh without vertices returns a box that adds nothing when
// another is extended by it.
Eigen::AlignedBox3f bounds(const assets::MeshData& mesh) {
    Eigen::AlignedBox3f box;
    for (const Eigen::Vector3f& v : mesh.vertices) box.extend(v);
    return box;
}

Eigen::AlignedBox3f bounds(const InFileMeshSet& set) {
    Eigen::AlignedBox3f box;
    for (const auto& entry : set.meshes) box.extend(bounds(entry.second.mesh));
    return box;
}

// Compares the two corners by their largest difference along any axis, which must stay below the
// tolerance. A box that is too small fails just like one that is too large.
void expect_box(const Eigen::AlignedBox3f& got, const Eigen::Vector3f& min, const Eigen::Vector3f& max, float tolerance,
                const std::string& where) {
    EXPECT_LT((got.min() - min).cwiseAbs().maxCoeff(), tolerance) << where << ": min " << got.min().transpose() << " vs " << min.transpose();
    EXPECT_LT((got.max() - max).cwiseAbs().maxCoeff(), tolerance) << where << ": max " << got.max().transpose() << " vs " << max.transpose();
}

/// Every face of a closed mesh faces away from the point `inside`.
void expect_outward(const assets::MeshData& mesh, const Eigen::Vector3f& inside, const std::string& where) {
    // Guards the dereference below. A failed ASSERT leaves this helper, while the calling test
    // goes on.
    ASSERT_TRUE(mesh.triangles.has_value()) << where;
    for (const assets::Triangle& t : *mesh.triangles) {
        const Eigen::Vector3f& a = mesh.vertices[t[0]];
        // The direction follows the order of the vertices, so a face with reversed winding gives a
        // negative dot product below. A triangle without area gives zero and fails too.
        const Eigen::Vector3f normal = (mesh.vertices[t[1]] - a).cross(mesh.vertices[t[2]] - a);
        const Eigen::Vector3f centre = (a + mesh.vertices[t[1]] + mesh.vertices[t[2]]) / 3.0f;
        EXPECT_GT(normal.dot(centre - inside), 0.0f) << where;
    }
}

// Runs one unit cube through several scenes and compares the bounds and the winding of the result.
TEST(DaeScene, NodeTransformsUnitAndUpAxisPlaceTheMesh) {
    struct Case {
        const char* name;
        test::DaeScene scene;
        // The expected corners of the placed cube, in the scene's units and axes.
        Eigen::Vector3f min, max;
    };
    // The plain cube spans 0 to 1 on each axis. The matrix scales by 2, 3 and 4 before the parent
    // shifts x by 1, so the far corner is (1 + 2, 3, 4). A quarter turn about z sends y to -x,
    // giving x from -1 to 0. In centimetres the shift of 100 becomes 1 and the edge 0.01. With Y
    // up, z turns into -y, hence y from -1 to 0.
    const Case cases[] = {
        {"no transform", {}, {0, 0, 0}, {1, 1, 1}},
        {"translate", {1.0, "Z_UP", "<node><translate>1 2 3</translate>$INSTANCE</node>"}, {1, 2, 3}, {2, 3, 4}},
        {"matrix under a translated parent",
         {1.0, "Z_UP", "<node><translate>1 0 0</translate><node><matrix>2 0 0 0 0 3 0 0 0 0 4 0 0 0 0 1</matrix>$INSTANCE</node></node>"},
         {1, 0, 0},
         {3, 3, 4}},
        {"rotate about z", {1.0, "Z_UP", "<node><rotate>0 0 1 90</rotate>$INSTANCE</node>"}, {-1, 0, 0}, {0, 1, 1}},
        {"centimetres", {0.01, "Z_UP", "<node><translate>100 0 0</translate>$INSTANCE</node>"}, {1, 0, 0}, {1.01f, 0.01f, 0.01f}},
        // A Y-up file's y becomes the scene's z.
        {"Y up", {1.0, "Y_UP", "<node>$INSTANCE</node>"}, {0, -1, 0}, {1, 0, 1}},
        {"mirrored", {1.0, "Z_UP", "<node><scale>-1 1 1</scale>$INSTANCE</node>"}, {-1, 0, 0}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        // The bytes come from memory; the extension of "cube.dae" is what selects the reader.
        const InFileMeshSet set =
            VorrikMeshLoader().read_buf(bytes_of(test::dae_text(test::unit_cube(), std::nullopt, c.scene)), "cube.dae");
        // Must hold before meshes[0] is touched, so it is an ASSERT.
        ASSERT_EQ(set.meshes.size(), 1u) << c.name;
        const assets::MeshData& mesh = set.meshes[0].second.mesh;
        expect_box(bounds(mesh), c.min, c.max, 1e-5f, c.name);
        // The middle of the expected box lies inside the cube, as the helper requires. For the
        // mirrored case this checks that the winding was turned back, since a negative scale alone
        // would leave the faces pointing inward.
        expect_outward(mesh, (c.min + c.max) / 2.0f, c.name);
    }
}

// Two nodes that use one geometry give two entries, in node order, each with its own placement
// baked into the vertices.
TEST(DaeScene, EachInstanceOfAGeometryIsAMeshOfItsOwn) {
    test::DaeScene scene;
    scene.nodes = "<node><translate>5 0 0</translate>$INSTANCE</node><node><translate>0 0 -5</translate>$INSTANCE</node>";
    const InFileMeshSet set = VorrikMeshLoader().read_buf(bytes_of(test::dae_text(test::unit_cube(), std::nullopt, scene)), "two.dae");
    ASSERT_EQ(set.meshes.size(), 2u);
    EXPECT_EQ(set.meshes[0].first, "cube");
    // The name "cube" is already taken by the first instance, so the second carries a suffix.
    EXPECT_EQ(set.meshes[1].first, "cube_0");
    expect_box(bounds(set.meshes[0].second.mesh), {5, 0, 0}, {6, 1, 1}, 1e-5f, "first");
    // Shifting the cube by -5 along z gives z from -5 to -4.
    expect_box(bounds(set.meshes[1].second.mesh), {0, 0, -5}, {1, 1, -4}, 1e-5f, "second");
}

// A file that can't be opened is not reported here: it gives an empty buffer, which goes on to
// read_buf. The real path is passed along because read_buf hands it to the DAE reader as well as
// the bytes.
InFileMeshSet read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return VorrikMeshLoader().read_buf(bytes, path);
}

// The visual meshes of real robots sit where their collision meshes do.
TEST(DaeScene, RealRobotsVisualsCoverTheirCollisionMeshes) {
    // The test needs the robot descriptions on disk below this directory.
    const std::filesystem::path robots = std::filesystem::path(RARARERUD_ROBOTS_DATA_DIR) / "robots";
    struct Case {
        std::string visual;
        std::vector<std::string> collisions;
        // Largest allowed distance, per axis, between the corners of the two boxes.
        float tolerance;
    };
    std::vector<Case> cases;
    // Each of these visuals has a single collision mesh of the same name.
    for (const char* link : {"link0", "link1", "link2", "link3", "link4", "link5", "link6", "link7", "hand", "finger"}) {
        cases.push_back({std::string("panda_description/meshes/visual/") + link + ".dae",
                         {std::string("panda_description/meshes/collision/") + link + ".stl"}, 0.01f});
    }
    // Pairs a visual with the hulls that cover it together: the calf is split into an upper and a
    // lower one, while the other parts have one each.
    const std::pair<const char*, std::vector<std::string>> go2[] = {
        {"calf", {"calf_upper", "calf_lower"}}, {"calf_mirror", {"calf_upper_mirror", "calf_lower_mirror"}},
        {"thigh", {"thigh"}}, {"thigh_mirror", {"thigh_mirror"}}, {"hip", {"hip"}}, {"base", {"base"}}, {"foot", {"foot"}}};
    for (const auto& [part, hulls] : go2) {
        std::vector<std::string> collisions;
        // "calf_upper" becomes "go2_description/collisions/calf_upper_convex.stl".
        for (const std::string& hull : hulls) collisions.push_back("go2_description/collisions/" + hull + "_convex.stl");
        // The go2's convex hulls reach up to 1.5 cm past its visuals.
        cases.push_back({std::string("go2_description/visuals/") + part + ".dae", collisions, 0.02f});
    }
    for (const Case& c : cases) {
        const Eigen::AlignedBox3f visual = bounds(read_file(robots / c.visual));
        // Starts empty and grows by each hull, so several hulls count as one box.
        Eigen::AlignedBox3f collision;
        for (const std::string& file : c.collisions) collision.extend(bounds(read_file(robots / file)));
        // Compares bounding boxes, not surfaces: a misplaced node or a wrong unit shows up, a
        // difference in shape within the box does not.
        expect_box(visual, collision.min(), collision.max(), c.tolerance, c.visual);
    }
}

}  // namespace
}  // namespace common_compiler
