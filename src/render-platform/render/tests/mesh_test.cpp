/*
 * Checks the mesh builders, the validator and the tangent generator on the CPU, without a
 * renderer. Builders are held to vertex and index counts, extents, unit normals and outward
 * winding; the validator is fed meshes with one defect each and must report it word for word.
 * Tangents are compared with directions derived from how position changes with uv, including the
 * sign stored in w. The shape checks assume a mesh centred on the origin.
 */
#include <render_platform/render/mesh.hpp>

#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace render_platform::render {
namespace {

using ::testing::HasSubstr;

// Every triangle of a closed shape faces away from the centre.
void expect_outward_winding(const Mesh& mesh) {
    // Three indices make a triangle. Counter-clockwise order seen from outside makes the cross
    // product of two edges point outwards.
    for (std::size_t f = 0; f < mesh.indices.size(); f += 3) {
        const Eigen::Vector3f& a = mesh.positions[mesh.indices[f]];
        const Eigen::Vector3f& b = mesh.positions[mesh.indices[f + 1]];
        const Eigen::Vector3f& c = mesh.positions[mesh.indices[f + 2]];
        const Eigen::Vector3f n = (b - a).cross(c - a);
        // A zero-area triangle has no direction to test, so the helper stops here; this also
        // catches collapsed triangles at a pole.
        ASSERT_GT(n.norm(), 0.0f) << "degenerate triangle " << f / 3;
        // The corner sum is three times the centroid, which points away from an origin inside the
        // shape. The next check ties the winding to the stored normal as well.
        EXPECT_GT(n.dot(a + b + c), 0.0f) << "triangle " << f / 3;
        EXPECT_GT(n.dot(mesh.normals[mesh.indices[f]]), 0.0f) << "triangle " << f / 3;
    }
}

TEST(Mesh, ShapesAreValidAndWoundCounterClockwiseFromOutside) {
    const Mesh cuboid = Mesh::cuboid(1, 2, 3);
    cuboid.validate();
    // 6 faces * 2 triangles * 3 indices.
    EXPECT_EQ(cuboid.indices.size(), 36u);
    expect_outward_winding(cuboid);
    // The arguments are full side lengths, so each corner lies at half of them.
    for (const Eigen::Vector3f& p : cuboid.positions) EXPECT_TRUE(p.cwiseAbs().isApprox(Eigen::Vector3f(0.5f, 1.0f, 1.5f)));

    const Mesh sphere = Mesh::uv_sphere(2.0f, 16, 8);
    sphere.validate();
    // Two triangles per cell, less one per sector at each pole, where a cell shrinks to a
    // triangle: 256 - 32 = 224 triangles, 672 indices.
    EXPECT_EQ(sphere.indices.size(), 3u * (2 * 16 * 8 - 2 * 16));
    expect_outward_winding(sphere);
    for (const Eigen::Vector3f& p : sphere.positions) EXPECT_NEAR(p.norm(), 2.0f, 1e-5f);

    const Mesh plane = Mesh::plane(2.0f);
    plane.validate();
    // A flat plane has no inside, and its centroid test would give 0, so the winding is checked
    // against +Y directly.
    for (std::size_t f = 0; f < plane.indices.size(); f += 3) {
        const Eigen::Vector3f& a = plane.positions[plane.indices[f]];
        const Eigen::Vector3f n = (plane.positions[plane.indices[f + 1]] - a).cross(plane.positions[plane.indices[f + 2]] - a);
        EXPECT_GT(n.y(), 0.0f);
    }
}

// The box starts empty and grows with each position, so it is exact for the vertices, not for the
// ideal curved shape.
Eigen::AlignedBox3f box_of(const Mesh& mesh) {
    Eigen::AlignedBox3f box;
    for (const Eigen::Vector3f& p : mesh.positions) box.extend(p);
    return box;
}

TEST(Mesh, RoundShapesFitTheirSizeAlongY) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::size_t vertices;
        std::size_t triangles;
        // Half the size on each axis. The capsule's length argument is half of the straight part,
        // so its caps add the radius: 2.0 + 0.5 = 2.5. The cylinder has no caps to add and stays
        // at 2.0.
        Eigen::Vector3f half_extent;
    };
    const Case cases[] = {
        // 20 · 4^5 faces on 10 · 4^5 + 2 points.
        {"icosphere", Mesh::icosphere(1.5f, 5), 10242, 20480, {1.5f, 1.5f, 1.5f}},
        {"capsule", Mesh::capsule(0.5f, 2.0f, 32, 16), 18 * 33, 2 * 32 * 17 - 2 * 32, {0.5f, 2.5f, 0.5f}},
        {"cylinder", Mesh::cylinder(0.5f, 2.0f, 32), 2 * 33 + 2 * 33, 2 * 32 + 2 * 32, {0.5f, 2.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Validation comes first, because the later checks index positions and normals without
        // bounds tests.
        c.mesh.validate();
        EXPECT_EQ(c.mesh.positions.size(), c.vertices);
        EXPECT_EQ(c.mesh.indices.size(), 3 * c.triangles);
        const Eigen::AlignedBox3f box = box_of(c.mesh);
        EXPECT_TRUE(box.max().isApprox(c.half_extent, 1e-5f)) << box.max().transpose();
        EXPECT_TRUE(box.min().isApprox(-c.half_extent, 1e-5f)) << box.min().transpose();
        for (const Eigen::Vector3f& n : c.mesh.normals) ASSERT_NEAR(n.norm(), 1.0f, 1e-5f);
        expect_outward_winding(c.mesh);
    }
    for (const Eigen::Vector3f& p : Mesh::icosphere(1.5f, 2).positions) EXPECT_NEAR(p.norm(), 1.5f, 1e-5f);
}

TEST(Mesh, CapsuleTextureRunsWithTheArcLength) {
    const float r = 0.5f, half = 2.0f;
    const Mesh capsule = Mesh::capsule(r, half, 4, 2);
    // Rings: top pole, top equator, bottom equator, bottom pole.
    const float length = std::numbers::pi_v<float> * r + 2 * half;
    // The profile is two quarter arcs of 0.785 and a straight part of 4, 5.571 in total, so the
    // equators sit at 0.141 and 0.859. Spacing v evenly by ring would give 1/3 and 2/3 and stretch
    // the texture.
    const float expected[] = {0.0f, 0.5f * std::numbers::pi_v<float> * r / length,
                              (0.5f * std::numbers::pi_v<float> * r + 2 * half) / length, 1.0f};
    // Four sectors take five vertices per ring, as the seam is stored twice, so ring * 5 is the
    // first vertex of a ring.
    for (std::size_t ring = 0; ring < 4; ++ring) EXPECT_NEAR(capsule.uvs[ring * 5].y(), expected[ring], 1e-6f) << ring;
}

TEST(Mesh, RectanglePlaneKeepsItsTwoSides) {
    const Mesh plane = Mesh::plane(4.0f, 1.0f);
    plane.validate();
    EXPECT_TRUE(box_of(plane).max().isApprox(Eigen::Vector3f(2.0f, 0.0f, 0.5f)));
    EXPECT_TRUE(box_of(plane).min().isApprox(Eigen::Vector3f(-2.0f, 0.0f, -0.5f)));
}

TEST(Mesh, ValidateNamesTheBadAttribute) {
    struct Case {
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*spoil)(Mesh&);
        const char* text;
    };
    const Case cases[] = {
        {[](Mesh& m) { m.normals.pop_back(); }, "mesh attribute normals has 23 values for 24 positions"},
        {[](Mesh& m) { m.uvs.push_back({0, 0}); }, "mesh attribute uvs has 25 values for 24 positions"},
        {[](Mesh& m) { m.tangents.emplace(3); }, "mesh attribute tangents has 3 values for 24 positions"},
        {[](Mesh& m) { m.indices.pop_back(); }, "mesh has 35 indices, not a multiple of 3"},
        {[](Mesh& m) { m.indices[7] = 24; }, "mesh index 24 at 7 is out of range for 24 positions"},
    };
    for (const Case& c : cases) {
        // A fresh cuboid, 24 positions and 36 indices, for each case keeps one defect from hiding
        // another. Index 24 is the smallest one out of range.
        Mesh mesh = Mesh::cuboid(1, 1, 1);
        c.spoil(mesh);
        try {
            mesh.validate();
            ADD_FAILURE() << c.text;
        } catch (const vorrik_utils::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
    // Builders refuse shapes they cannot form: two sectors enclose no volume, and an odd latitude
    // count does not split evenly between the capsule's two halves.
    EXPECT_THROW(Mesh::uv_sphere(1, 2, 2), vorrik_utils::Error);
    EXPECT_THROW(Mesh::capsule(1, 1, 32, 15), vorrik_utils::Error);
    EXPECT_THROW(Mesh::cylinder(1, 1, 2), vorrik_utils::Error);
}

TEST(Tangents, PlaneFollowsTheUvGradientAndMirroredUvFlipsTheSign) {
    Mesh plane = Mesh::plane(2.0f);
    generate_tangents(plane);
    for (const Eigen::Vector4f& t : *plane.tangents) {
        // u runs along +X, v along +Z; N x T = Y x X = -Z, opposite dP/dv.
        EXPECT_TRUE(t.head<3>().isApprox(Eigen::Vector3f::UnitX(), 1e-6f)) << t.transpose();
        EXPECT_EQ(t.w(), -1.0f);
    }
    Mesh mirrored = Mesh::plane(2.0f);
    // Reversing v turns dP/dv to -Z, which now agrees with N x T, so w becomes +1 while T stays
    // put.
    for (Eigen::Vector2f& uv : mirrored.uvs) uv.y() = 1.0f - uv.y();
    generate_tangents(mirrored);
    for (const Eigen::Vector4f& t : *mirrored.tangents) {
        EXPECT_TRUE(t.head<3>().isApprox(Eigen::Vector3f::UnitX(), 1e-6f));
        EXPECT_EQ(t.w(), 1.0f);
    }
    // A scaled and rotated UV map: T is the direction of dP/du.
    Mesh rotated = Mesh::plane(2.0f);
    // The new u follows the old v, which runs along +Z, so T turns to +Z; the factors 3 and 0.5
    // change its length before normalising, not its direction. The right side is built completely
    // before the assignment overwrites uv.
    for (Eigen::Vector2f& uv : rotated.uvs) uv = Eigen::Vector2f(3.0f * uv.y(), 0.5f * uv.x());
    generate_tangents(rotated);
    for (const Eigen::Vector4f& t : *rotated.tangents) EXPECT_TRUE(t.head<3>().isApprox(Eigen::Vector3f::UnitZ(), 1e-6f));
}

TEST(Tangents, SphereMatchesTheLongitudeDirection) {
    Mesh sphere = Mesh::uv_sphere(1.5f, 32, 16);
    generate_tangents(sphere);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
        const Eigen::Vector3f n = sphere.normals[i];
        const Eigen::Vector4f t = (*sphere.tangents)[i];
        // Length and perpendicularity are checked at the poles too, before the skip below.
        EXPECT_NEAR(t.head<3>().norm(), 1.0f, 1e-5f);
        EXPECT_NEAR(t.head<3>().dot(n), 0.0f, 1e-5f);
        // v runs from the top pole to the bottom one, so pi * v is the polar angle. At v = 1/16
        // its sine is 0.195 and the vertex is skipped; at 2/16 it is 0.38 and the vertex is
        // checked.
        const float theta = std::numbers::pi_v<float> * sphere.uvs[i].y();
        if (std::sin(theta) < 0.2f) continue;  // near the poles the seam of u has no closed form
        const float phi = 2.0f * std::numbers::pi_v<float> * sphere.uvs[i].x();
        // dP/du points along (-sin phi, 0, -cos phi); dP/dv south, opposite N x T.
        const Eigen::Vector3f expected(-std::sin(phi), 0.0f, -std::cos(phi));
        // A seam vertex has triangles on one side only, tilting its tangent by
        // up to half a sector; elsewhere the two sides cancel.
        const bool seam = sphere.uvs[i].x() == 0.0f || sphere.uvs[i].x() == 1.0f;
        // A sector spans 2 pi / 32, so half of one is pi / 32 and the seam bound is cos(pi / 32) =
        // 0.995.
        EXPECT_GT(t.head<3>().dot(expected), seam ? std::cos(std::numbers::pi_v<float> / 32.0f) : 0.99999f) << "vertex " << i;
        EXPECT_EQ(t.w(), -1.0f);
        ++checked;
    }
    // Guards against a skip condition that passes over nearly everything and leaves the test with
    // nothing to check.
    EXPECT_GT(checked, 300u);
}

TEST(Tangents, DegenerateUvsStillGiveAPerpendicularUnitTangent) {
    Mesh mesh = Mesh::cuboid(1, 1, 1);
    // Equal uvs leave no gradient to follow, so the direction is free; the test asks just for a
    // usable frame.
    for (Eigen::Vector2f& uv : mesh.uvs) uv.setZero();
    generate_tangents(mesh);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Eigen::Vector3f t = (*mesh.tangents)[i].head<3>();
        EXPECT_NEAR(t.norm(), 1.0f, 1e-6f);
        EXPECT_NEAR(t.dot(mesh.normals[i]), 0.0f, 1e-6f);
    }
    Mesh bad = Mesh::cuboid(1, 1, 1);
    // The cuboid has 24 positions, so 99 must raise an error before it is used to read one.
    bad.indices[0] = 99;
    EXPECT_THAT([&] { generate_tangents(bad); }, ::testing::ThrowsMessage<vorrik_utils::Error>(HasSubstr("out of range")));
}

}  // namespace
}  // namespace render_platform::render
