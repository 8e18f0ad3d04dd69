/*
 * Builds one-box mesh sets and runs the conversion that replaces a geometry's mesh by a primitive
 * fitted to the mesh's bounds. Helpers carry a geometry and a set through a throwaway hierarchy,
 * so a check reads back the rewritten size, position and orientation. The cases cover the sizes
 * per shape, the transforms, the walk through child links and the errors for meshes that can't be
 * fitted.
 */
#include "meshes.hpp"

#include <rararerud_hl/compile/mesh2prim.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace tsd = tarquen_scene_descriptor;
using rararerud_hl::asset::MeshModelSet;
using rararerud_hl::compile::mesh2prim::obtain_primitive_geom_from_mesh;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;
using V = Eigen::Vector3f;
namespace tm = rararerud_hl::testing;

// The size starts as (9, 9, 9), a value no fit in these tests yields, so an untouched geometry can
// be told from a fitted one.
Geometry meshed(ShapeType shape, std::optional<std::string> mesh, std::optional<V> scale = std::nullopt) {
    Geometry geometry;
    geometry.shape = shape;
    geometry.mesh = std::move(mesh);
    geometry.mesh_scale = scale;
    geometry.size = {9, 9, 9};
    return geometry;
}

// Fits one world geometry against `set`.
Geometry fitted(Geometry geometry, const MeshModelSet& set) {
    tsd::multibody::Hierarchy hierarchy;
    hierarchy.geoms.push_back(std::move(geometry));
    obtain_primitive_geom_from_mesh(hierarchy, set);
    return hierarchy.geoms.front();
}

MeshModelSet set_of(const V& low, const V& high, tsd::assets::MeshTransform transform = {}) {
    MeshModelSet set;
    tm::add_source(set, "m", {tm::box_mesh(low, high)}, transform);
    return set;
}

TEST(ObtainPrimitiveGeomFromMesh, FitsEachShapeToTheMeshBox) {
    struct Case {
        ShapeType shape;
        V low, high;
        std::array<float, 3> size;
        V position;
    };
    // Half extents drive the sizes. A capsule takes the larger of x and y as its radius and keeps
    // what is left of z: half extents (1, 2, 4) give radius 2 and half length 4 - 2 = 2, while (1,
    // 1, 0.5) would leave -0.5 and gives 0. A sphere takes the largest of the three, a cylinder
    // the larger of x and y plus the full half height.
    const Case cases[] = {
        {ShapeType::Box, {-1, -2, -3}, {1, 2, 5}, {1, 2, 4}, {0, 0, 1}},
        {ShapeType::Ellipsoid, {-1, -2, -3}, {1, 2, 5}, {1, 2, 4}, {0, 0, 1}},
        {ShapeType::Capsule, {-1, -1, -0.5f}, {1, 1, 0.5f}, {1, 0, 0}, {0, 0, 0}},
        {ShapeType::Capsule, {-1, -2, -4}, {1, 2, 4}, {2, 2, 0}, {0, 0, 0}},
        {ShapeType::Sphere, {-1, -3, -2}, {1, 3, 2}, {3, 0, 0}, {0, 0, 0}},
        {ShapeType::Cylinder, {0, 0, 0}, {2, 1, 6}, {1, 3, 0}, {1, 0.5f, 3}},
    };
    for (const Case& c : cases) {
        const Geometry geometry = fitted(meshed(c.shape, "m"), set_of(c.low, c.high));
        EXPECT_EQ(geometry.size, c.size) << static_cast<int>(c.shape);
        // isApprox is relative, so against an exact zero it rejects even a tiny rounding residue;
        // isZero covers the centred boxes with an absolute tolerance.
        EXPECT_TRUE(geometry.position.isApprox(c.position) || (c.position.isZero() && geometry.position.isZero()))
            << static_cast<int>(c.shape) << ": " << geometry.position.transpose();
        EXPECT_FALSE(geometry.mesh);
        EXPECT_FALSE(geometry.mesh_scale);
    }
}

TEST(ObtainPrimitiveGeomFromMesh, AppliesTheAssetTransformAndBothScales) {
    tsd::assets::MeshTransform transform;
    transform.scale = V(2, 1, 1);
    transform.position = V(1, 0, 0);
    transform.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.5f, V::UnitZ()));
    Geometry geometry = meshed(ShapeType::Box, "m", V(1, -1, 1));
    geometry.position = V(0, 1, 0);
    const Geometry result = fitted(geometry, set_of({-1, 0, -1}, {1, 2, 1}, transform));
    // Scale (2, -1, 1) swaps the y bounds: the box is [-2, 2] × [-2, 0] × [-1, 1]
    // in the mesh frame, its centre (0, -1, 0) lying at Rᵀ((0, -1, 0) - (1, 0, 0))
    // in the geometry.
    EXPECT_EQ(result.size, (std::array<float, 3>{2, 1, 1}));
    const V centre = Eigen::AngleAxisf(-0.5f, V::UnitZ()) * V(-1, -1, 0);
    EXPECT_TRUE(result.position.isApprox(V(0, 1, 0) + centre)) << result.position.transpose();
    // The asset rotation of 0.5 is undone in the geometry, hence -0.5.
    EXPECT_TRUE(result.orientation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(-0.5f, V::UnitZ()))));
}

TEST(ObtainPrimitiveGeomFromMesh, LeavesOtherGeometriesAndVisitsEveryLink) {
    const MeshModelSet set = set_of({-1, -1, -1}, {1, 1, 1});
    tsd::multibody::Hierarchy hierarchy;
    hierarchy.geoms = {meshed(ShapeType::Mesh, "m"), meshed(ShapeType::Box, std::nullopt)};
    tsd::multibody::Body body;
    body.link.children.emplace_back().geoms.push_back(meshed(ShapeType::Sphere, "m"));
    // push_back copies the body, so the child link has to be in place before this, and the result
    // is read from the hierarchy's copy.
    hierarchy.bodies.push_back(body);
    obtain_primitive_geom_from_mesh(hierarchy, set);
    EXPECT_EQ(hierarchy.geoms[0].mesh, std::optional<std::string>("m"));
    EXPECT_EQ(hierarchy.geoms[1].size, (std::array<float, 3>{9, 9, 9}));
    const Geometry& child = hierarchy.bodies[0].link.children[0].geoms[0];
    EXPECT_EQ(child.size, (std::array<float, 3>{1, 0, 0}));
    EXPECT_FALSE(child.mesh);
}

TEST(ObtainPrimitiveGeomFromMesh, MissingOrEmptyMeshesStopTheWalk) {
    MeshModelSet set = set_of({-1, -1, -1}, {1, 1, 1});
    // operator[] creates a source without canonical meshes: the name is found, but there are no
    // vertices to bound.
    set.meshes.sources["hollow"];
    auto failure = [&](const char* mesh) -> std::string {
        try {
            fitted(meshed(ShapeType::Box, mesh), set);
        } catch (const rararerud_hl::error::CompileError& error) {
            return error.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failure("nowhere"), "Mesh not found in assets: nowhere");
    EXPECT_EQ(failure("hollow"), "Mesh has no vertices, cannot compute primitive shape: unknown mesh");
}

}  // namespace
