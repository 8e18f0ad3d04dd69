/*
 * Checks how geometry prims are read: shape kinds with their defaults, visibility, mesh data with
 * face subsets, material bindings and nested collision. All tests parse the same text and call
 * UsdGeometry::read on single prims. Unsupported types are expected to give no record, while
 * malformed tokens or indices throw UsdError.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/geometry.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

namespace g = geometry_kind;

// Shapes with empty bodies exercise the defaults. The mesh named Render carries three subsets, of
// which one is meant to be picked up.
const char* const geometry = R"(
def Cube "Cube" {}
def Capsule "Capsule" {}
def Plane "Plane" {}
def Sphere "Sphere"
{
    double radius = 0.25
}
def Cylinder "CylinderY"
{
    uniform token axis = "Y"
    double radius = 3
    string height = "tall"
}
def Cylinder "CylinderLower"
{
    uniform token axis = "x"
}
def Cone "Cone" {}
def Xform "Xform" (
    prepend apiSchemas = ["PhysicsCollisionAPI"]
)
{
}
def Xform "Hidden"
{
    token visibility = "invisible"
    def Mesh "Mesh" {}
}
def Mesh "Guide"
{
    uniform token purpose = "guide"
}
def Mesh "Proxy"
{
    uniform token purpose = "proxy"
}
def Mesh "Render" (
    prepend apiSchemas = ["PhysicsCollisionAPI", "MaterialBindingAPI"]
)
{
    uniform token purpose = "render"
    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    texCoord2f[] primvars:st = [(0, 0), (1, 0), (0, 1)] (
        interpolation = "vertex"
    )
    rel material:binding = </Looks/M>
    def GeomSubset "Used"
    {
        uniform token familyName = "materialBind"
        int[] indices = [0, 5]
        rel material:binding = </Looks/S>
    }
    def GeomSubset "OtherFamily"
    {
        uniform token familyName = "partition"
        int[] indices = [0]
    }
    def GeomSubset "Points"
    {
        uniform token elementType = "point"
        uniform token familyName = "materialBind"
    }
}
def Mesh "DoubleSt"
{
    texCoord2d[] primvars:st = [(0, 0)]
}
def Mesh "FloatSt"
{
    float[] primvars:st = [0]
}
def Mesh "NegativeSubset"
{
    def GeomSubset "Bad"
    {
        uniform token familyName = "materialBind"
        int[] indices = [2, -1]
    }
}
def Mesh "BadApproximation" (
    prepend apiSchemas = ["PhysicsMeshCollisionAPI"]
)
{
    uniform token physics:approximation = "hull"
}
def Scope "Looks"
{
    def Material "M" {}
    def Material "S" {}
}
)";

TEST(Geometry, ShapesWithTheirDefaults) {
    const auto stage = testing::usd_stage_of(geometry);
    UsdSchemaReadContext context;
    // Dereferences the result without a check, so it suits just the prims that are expected to
    // give a geometry.
    auto kind = [&](const char* prim) { return UsdGeometry::read(stage, prim, context)->kind; };
    EXPECT_EQ(kind("/Cube"), UsdGeometryKind{g::Cube{2.0}});
    EXPECT_EQ(kind("/Capsule"), UsdGeometryKind{(g::Capsule{0.5, 1.0, UsdGeomAxis::Z})});
    EXPECT_EQ(kind("/Plane"), UsdGeometryKind{(g::Plane{2.0, 2.0, UsdGeomAxis::Z})});
    EXPECT_EQ(kind("/Sphere"), UsdGeometryKind{g::Sphere{0.25}});
    // The radius and axis are authored, but the height is a string, so its default of 2 stands in
    // place of the wrongly typed value.
    EXPECT_EQ(kind("/CylinderY"), UsdGeometryKind{(g::Cylinder{3.0, 2.0, UsdGeomAxis::Y})});
    // A cone is geometry in USD but has no kind here, and an Xform stays without a record even
    // when it applies a collision schema.
    EXPECT_FALSE(UsdGeometry::read(stage, "/Cone", context));
    EXPECT_FALSE(UsdGeometry::read(stage, "/Xform", context));
    try {
        UsdGeometry::read(stage, "/CylinderLower", context);
        ADD_FAILURE();
    } catch (const UsdError& e) {
        // Axis tokens are case-sensitive, and a wrong one fails instead of falling back to Z.
        EXPECT_EQ(std::string(e.what()), "invalid UsdGeom axis \"x\" on /CylinderLower; expected X, Y, or Z");
    }
}

TEST(Geometry, VisibilityAndPurpose) {
    const auto stage = testing::usd_stage_of(geometry);
    UsdSchemaReadContext context;
    // The mesh under Hidden authors no visibility itself and takes it from its parent. Of the
    // purposes, guide hides a mesh while proxy and render leave it visible.
    for (const auto& [prim, visible] : std::vector<std::pair<std::string, bool>>{
             {"/Hidden/Mesh", false}, {"/Guide", false}, {"/Proxy", true}, {"/Render", true}, {"/Cube", true}})
        EXPECT_EQ(UsdGeometry::read(stage, prim, context)->visible, visible) << prim;
}

TEST(Geometry, MeshDataSubsetsAndBindings) {
    const auto stage = testing::usd_stage_of(geometry);
    UsdSchemaReadContext context;
    const auto render = UsdGeometry::read(stage, "/Render", context);
    ASSERT_TRUE(render);
    g::Mesh mesh;
    // Used alone qualifies: OtherFamily has a different family name, and Points selects points
    // instead of faces. Index 5 is kept although the mesh has a single face, so indices are not
    // checked against the face count here. The subset's own binding is separate from the mesh's.
    mesh.subsets = {{"/Render/Used", {0, 5}, UsdMaterialBinding{"/Looks/S", "/Looks/S"}}};
    mesh.points = std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.face_vertex_counts = std::vector<std::int64_t>{3};
    mesh.face_vertex_indices = std::vector<std::int64_t>{0, 1, 2};
    mesh.st = std::vector<std::array<float, 2>>{{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(render->kind, UsdGeometryKind{mesh});
    EXPECT_EQ(render->material_binding, (UsdMaterialBinding{"/Looks/M", "/Looks/M"}));
    ASSERT_TRUE(render->collision);
    EXPECT_EQ(render->collision->collision_enabled, true);
    // st is filled from a texCoord2f array. Double pairs and plain floats leave it empty without
    // an error, and the mesh is still read.
    for (const char* prim : {"/DoubleSt", "/FloatSt"})
        EXPECT_FALSE(std::get<g::Mesh>(UsdGeometry::read(stage, prim, context)->kind).st) << prim;
    EXPECT_FALSE(UsdGeometry::read(stage, "/Cube", context)->material_binding);
    // The subset error names the child prim that holds the index, not the mesh passed to read. The
    // approximation error shows that a fault in nested collision data reaches the caller of the
    // geometry read.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"/NegativeSubset", "negative GeomSubset face index -1 on /NegativeSubset/Bad"},
        {"/BadApproximation", "invalid PhysicsMeshCollisionAPI physics:approximation token \"hull\" on /BadApproximation"},
    };
    // Each read has to throw; a normal return falls through to ADD_FAILURE.
    for (const auto& [prim, message] : failures) {
        try {
            UsdGeometry::read(stage, prim, context);
            ADD_FAILURE() << prim;
        } catch (const UsdError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace tarquen_usd_scene
