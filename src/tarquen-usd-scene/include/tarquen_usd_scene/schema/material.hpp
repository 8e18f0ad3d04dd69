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

struct UsdShader {
    std::string path;
    std::optional<std::array<double, 3>> diffuse_color;
    std::optional<std::string> id;
    std::optional<UsdAssetPath> diffuse_texture;
    std::optional<UsdAssetPath> mdl_source_asset;
    std::optional<std::string> mdl_sub_identifier;
    bool operator==(const UsdShader&) const = default;

    /// Nothing unless the prim's type name is "Shader".
    static std::optional<UsdShader> read(const UsdStage& stage, std::string_view prim);
};

struct UsdMaterial {
    std::string path;
    std::optional<UsdShader> surface_shader;
    std::optional<UsdPhysicsMaterial> physics_material;
    bool operator==(const UsdMaterial&) const = default;

    /// Nothing unless the prim's type name is "Material".
    static std::optional<UsdMaterial> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

class UsdMaterialReader final : public UsdTypedSchemaReader<UsdMaterial> {
public:
    UsdMaterial read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                       UsdSchemaReadContext& context) const override;
};

struct UsdMaterialBinding {
    std::optional<std::string> material_path;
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
