/*
 * Encodes one unit cube in eight file variants, loads each from memory and requires the same
 * canonical geometry from all of them. The reference skips the file formats: it is built from the
 * raw positions and triangles, then passes through the same flattening helper as the loaded sets.
 * Only corner positions are compared, so vertex numbering, triangle order and the split into
 * meshes do not matter, while winding does.
 */
#include "test_support/mesh_files.hpp"

#include <common_compiler/mesh/reader.hpp>
#include <rararerud_mesh_cooking/toolkit/canonicalize.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace rararerud_mesh_cooking::toolkit {
namespace {

namespace cc = common_compiler;
using Corners = std::array<std::array<float, 3>, 3>;

// The triangles of every canonical mesh of a file, each as corner positions
// rotated to start at its smallest corner (orientation kept), sorted.
std::vector<Corners> canonical_geometry(const cc::InFileMeshSet& set) {
    std::vector<Corners> out;
    for (const auto& [name, entry] : set.meshes) {
        const CanonicalMesh mesh = canonicalize_mesh(entry.mesh).first;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            Corners corners;
            const auto positions = mesh.triangle(t);
            for (int c = 0; c < 3; ++c) corners[c] = {positions[c].x(), positions[c].y(), positions[c].z()};
            // A triangle stored as b, c, a with a smallest becomes a, b, c, whereas the mirrored
            // a, c, b stays different, so a flipped winding still shows up.
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            out.push_back(corners);
        }
    }
    // Sorting across all meshes hides how the set was divided, which lets the two-mesh cube.OBJ
    // equal the one-mesh reference.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReaderTable, UnitCubeGivesTheSameCanonicalMeshInEveryFormat) {
    const cc::test::TriangleSoup cube = cc::test::unit_cube();
    cc::assets::MeshData reference{cube.positions, cube.triangles, std::nullopt, std::nullopt, std::nullopt, "cube"};
    cc::InFileMeshSet expected_set = cc::InFileMeshSet::from_raw_mesh(reference);
    const std::vector<Corners> expected = canonical_geometry(expected_set);
    ASSERT_EQ(expected.size(), 12u);

    struct Case {
        const char* path;
        cc::Bytes bytes;
        std::size_t meshes;
    };
    const Case cases[] = {
        {"cube.stl", cc::test::stl_binary(cube), 1},
        {"cube.STL", cc::test::bytes_of(cc::test::stl_ascii(cube)), 1},
        {"cube.obj", cc::test::bytes_of(cc::test::obj_text(cube, false, false)), 1},
        {"cube.OBJ", cc::test::bytes_of(cc::test::obj_text(cube, true, true)), 2},
        {"cube.dae", cc::test::bytes_of(cc::test::dae_text(cube)), 1},
        {"cube.gltf", cc::test::gltf_text(cc::test::gltf_of(cube)), 1},
        {"cube.glb", cc::test::glb(cc::test::gltf_of(cube)), 1},
        {"cube_meshopt.GLB", cc::test::meshopt_glb(cube), 1},
    };
    for (const Case& c : cases) {
        const cc::InFileMeshSet set = cc::VorrikMeshLoader().read_buf(c.bytes, c.path);
        EXPECT_EQ(set.meshes.size(), c.meshes) << c.path;
        // Floats are compared without a tolerance, so a coordinate that comes back even one bit
        // off fails its case.
        EXPECT_EQ(canonical_geometry(set), expected) << c.path;
    }
}

}  // namespace
}  // namespace rararerud_mesh_cooking::toolkit
