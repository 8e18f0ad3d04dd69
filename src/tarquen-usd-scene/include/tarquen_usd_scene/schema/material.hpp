#pragma once

// Shading materials with their surface shader and physics material, and the
// material bound to a prim for all purposes and for "physics".

#include "tarquen_usd_scene/schema/collision.hpp"
#include "tarquen_usd_scene/schema/framework.hpp"
#include "usd_reader/shading.hpp"

#include <array>
#include <optional>
#include <string>

namespace tarquen_usd_scene {

/// A shader prim: its diffuse colour and texture, its id and its MDL source.
struct UsdShader {
    std::string path;
    /// `inputs:diffuse_color_constant`, else `inputs:diffuseColor`.
    std::optional<std::array<double, 3>> diffuse_color;
    /// `info:id`, such as "UsdPreviewSurface".
    std::optional<std::string> id;
    std::optional<UsdAssetPath> diffuse_texture;
    std::optional<UsdAssetPath> mdl_source_asset;
    std::optional<std::string> mdl_sub_identifier;
    bool operator==(const UsdShader&) const = default;

    /// Nothing unless the prim's type name is "Shader".
    static std::optional<UsdShader> read(const UsdStage& stage, std::string_view prim);
};

/// A material prim: its surface shader and its physics material.
struct UsdMaterial {
    std::string path;
    /// The first shader connected to `outputs:surface` or `outputs:mdl:surface`,
    /// else the first child shader.
    std::optional<UsdShader> surface_shader;
    /// Set when the material prim carries a physics material API.
    std::optional<UsdPhysicsMaterial> physics_material;
    bool operator==(const UsdMaterial&) const = default;

    /// Nothing unless the prim's type name is "Material".
    static std::optional<UsdMaterial> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

/// The typed reader of "Material" prims.
class UsdMaterialReader final : public UsdTypedSchemaReader<UsdMaterial> {
public:
    UsdMaterial read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                       UsdSchemaReadContext& context) const override;
};

/// The material paths bound to a prim: for all purposes and for "physics".
struct UsdMaterialBinding {
    /// The material bound for all purposes.
    std::optional<std::string> material_path;
    /// The material bound for "physics".
    std::optional<std::string> physics_material_path;
    bool operator==(const UsdMaterialBinding&) const = default;

    static UsdMaterialBinding from_paths(const std::optional<std::string>& material, const std::optional<std::string>& physics);

    /// With `MaterialBindingAPI` applied, the view's reading; otherwise the
    /// local resolution, nothing when it finds no path.
    static std::optional<UsdMaterialBinding> read_api_schema(const UsdStage& stage, std::string_view prim);
    /// The stage reader's computed bound materials, unless a binding on the
    /// prim or an ancestor carries `bindMaterialAs` as a string.
    static UsdMaterialBinding read_api_schema_view(const UsdStage& stage, std::string_view prim);
    /// The walk of `bound_material_for_purpose` for all purposes and for
    /// "physics", which falls back on the first.
    static UsdMaterialBinding read_local(const UsdStage& stage, std::string_view prim);
};

}  // namespace tarquen_usd_scene
