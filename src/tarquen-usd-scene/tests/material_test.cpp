/*
 * Checks which shader a material is read with and which materials a prim ends up bound to once its
 * ancestors are taken into account. One USDA text holds both the materials and the prims that use
 * them, and the tests read it through an in-memory stage. A second stage carries the same layer
 * through the crate writer with one metadata value changed in kind, so that a single table of
 * expected bindings can run over both.
 */
#include "memory_usd_stage.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "tarquen_usd_scene/schema/material.hpp"
#include "usd_reader/usda.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

// The decoys here are deliberate inputs to the search: Red's first surface output points at an
// Xform, its first Shader child is not the one connected, and Children has an Xform ahead of two
// Shaders. The four bound parents differ in strength and in what the child authors, so changing
// one prim alters what several expectations prove.
const char* const materials = R"(
def Scope "Looks"
{
    def Material "Red" (
        prepend apiSchemas = ["PhysicsMaterialAPI"]
    )
    {
        token outputs:surface.connect = </Looks/Red/NotShader.outputs:surface>
        token outputs:mdl:surface.connect = </Looks/Red/Mdl.outputs:out>
        float physics:staticFriction = 0.5
        def Xform "NotShader" {}
        def Shader "Preview"
        {
            uniform token info:id = "UsdPreviewSurface"
        }
        def Shader "Mdl"
        {
            color3f inputs:diffuse_color_constant = (1, 0, 0)
            color3f inputs:diffuseColor = (0, 1, 0)
            asset inputs:diffuse_texture = @./tex.png@
            uniform asset info:mdl:sourceAsset = @OmniPBR.mdl@
            uniform token info:mdl:sourceAsset:subIdentifier = "OmniPBR"
        }
    }
    def Material "Children"
    {
        def Xform "First" {}
        def Shader "A"
        {
            color3f inputs:diffuseColor = (0, 0, 1)
            string info:id = "A"
        }
        def Shader "B" {}
    }
    def Material "Empty" {}
    def Material "A" {}
    def Material "B" {}
}
def Xform "Plain"
{
    rel material:binding = </Looks/Red>
    def Mesh "Child" {}
}
def Xform "Strong"
{
    rel material:binding = </Looks/A> (
        bindMaterialAs = "strongerThanDescendants"
    )
    def Mesh "Child" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        rel material:binding = </Looks/B>
        rel material:binding:physics = </Looks/Red>
    }
}
def Xform "Weak"
{
    rel material:binding = </Looks/A>
    def Mesh "Child" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        rel material:binding = </Looks/B>
    }
}
def Xform "StrongString"
{
    rel material:binding = </Looks/A> (
        bindMaterialAs = "strongerThanDescendants"
    )
    def Mesh "Child" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        rel material:binding = </Looks/B>
    }
}
def Mesh "Unbound" {}
)";

// The stage in crate form with the strength of /StrongString authored as a
// string, which USDA text cannot express for `bindMaterialAs`.
UsdStage with_string_strength() {
    // The header is added by hand because this text goes straight to the parser, while
    // `usd_stage_of` adds it itself.
    auto layer = usd_reader::parse_usda(std::string("#usda 1.0\n") + materials, "stage.usda");
    // The lookup result is dereferenced unchecked, so the prim must stay in the text under this
    // path. The reference matters too: the kind is changed inside the layer that is written out
    // below.
    auto& prim = layer.prims[*layer.spec_at("/StrongString")];
    for (auto& property : prim.properties)
        for (auto& [name, value] : property.metadata)
            if (name == "bindMaterialAs") value.kind = usd_reader::ValueKind::String;
    return testing::usd_stage_in_memory({{"stage.usdc", usd_fixtures::write_crate(layer)}}, "stage.usdc");
}

TEST(Material, SurfaceShaderSearch) {
    const auto stage = testing::usd_stage_of(materials);
    UsdSchemaReadContext context;
    const auto red = UsdMaterial::read(stage, "/Looks/Red", context);
    ASSERT_TRUE(red && red->surface_shader);
    const auto& shader = *red->surface_shader;
    EXPECT_EQ(shader.path, "/Looks/Red/Mdl");  // the surface output leads to a non-shader
    // Both colour inputs are authored on this shader; (1, 0, 0) comes from diffuse_color_constant,
    // so that input wins over diffuseColor with its (0, 1, 0).
    EXPECT_EQ(shader.diffuse_color, (std::array<double, 3>{1, 0, 0}));
    ASSERT_TRUE(shader.diffuse_texture && shader.mdl_source_asset);
    EXPECT_EQ(shader.diffuse_texture->authored_path, "./tex.png");
    EXPECT_EQ(shader.mdl_source_asset->authored_path, "OmniPBR.mdl");
    EXPECT_EQ(shader.mdl_sub_identifier, "OmniPBR");
    // Only Preview, the shader that was passed over, authors info:id, so a value here would mean
    // that two shaders had been mixed.
    EXPECT_FALSE(shader.id);
    ASSERT_TRUE(red->physics_material);
    EXPECT_EQ(red->physics_material->physics.static_friction, 0.5);

    // With no surface output to follow, the search falls back to the children: First is skipped
    // because it is an Xform, and A is taken ahead of B because it comes first.
    const auto children = UsdMaterial::read(stage, "/Looks/Children", context);
    ASSERT_TRUE(children && children->surface_shader);
    EXPECT_EQ(children->surface_shader->path, "/Looks/Children/A");
    EXPECT_EQ(children->surface_shader->id, "A");
    EXPECT_EQ(children->surface_shader->diffuse_color, (std::array<double, 3>{0, 0, 1}));
    EXPECT_FALSE(children->physics_material);

    // A material without any shader is still a successful read, with an empty shader field. An
    // empty result as a whole means that the prim is not a material, as for /Plain below.
    const auto empty = UsdMaterial::read(stage, "/Looks/Empty", context);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->surface_shader);
    EXPECT_FALSE(UsdMaterial::read(stage, "/Plain", context));
    EXPECT_FALSE(UsdShader::read(stage, "/Looks/Red"));
}

TEST(Material, BindingResolution) {
    using B = UsdMaterialBinding;
    // Each binding holds the general material first and the physics one second. Where no physics
    // binding is authored, the second repeats the first; /Strong/Child authors its own, so it
    // keeps /Looks/Red even though the ancestor overrides its general binding.
    const std::vector<std::tuple<std::string, std::optional<B>>> cases = {
        {"/Plain/Child", B{"/Looks/Red", "/Looks/Red"}},       // inherited without the API; physics falls back
        {"/Strong/Child", B{"/Looks/A", "/Looks/Red"}},       // the stronger ancestor wins
        {"/Weak/Child", B{"/Looks/B", "/Looks/B"}},           // the nearest binding wins
        {"/StrongString/Child", B{"/Looks/A", "/Looks/A"}},
        {"/Unbound", std::nullopt},
    };
    const auto text = testing::usd_stage_of(materials);
    const auto string_strength = with_string_strength();
    for (const auto* stage : {&text, &string_strength})
        for (const auto& [prim, expected] : cases) EXPECT_EQ(UsdMaterialBinding::read_api_schema(*stage, prim), expected) << prim;
    // The string strength takes the local road, which honours it the same way.
    const auto strength = string_strength.stage()->property_metadata("/StrongString.material:binding", "bindMaterialAs");
    // This guards the setup: if the crate round trip turned the string back into a token, the loop
    // above would still pass but would no longer cover the string case.
    ASSERT_TRUE(strength);
    EXPECT_EQ(strength->kind, usd_reader::ValueKind::String);
}

// Runs over the whole traversal, so prims without a binding and the materials themselves are
// compared as well, not just the bound meshes.
TEST(Material, BothRoadsAgreeWhenStrengthIsAToken) {
    const auto stage = testing::usd_stage_of(materials);
    for (const auto& prim : stage.prims())
        EXPECT_EQ(UsdMaterialBinding::read_api_schema_view(stage, prim.path()), UsdMaterialBinding::read_local(stage, prim.path()))
            << prim.path();
}

}  // namespace
}  // namespace tarquen_usd_scene
