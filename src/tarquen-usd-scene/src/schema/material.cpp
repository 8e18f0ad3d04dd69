/*
 * Reads material prims, the shader behind their surface, and the material paths bound to a prim. A
 * material read goes through read_typed with a UsdMaterialReader, which looks for a shader along
 * output connections first and among child prims second, then reads the physics material from the
 * same prim. Binding reads either ask the reader library for the computed binding or do their own
 * lookup over the prim and its ancestors; both routes end in from_paths.
 */
#include "tarquen_usd_scene/schema/material.hpp"

#include "tarquen_usd_scene/schema/attribute.hpp"
#include "usd_reader/path.hpp"

namespace tarquen_usd_scene {

static_assert(UsdSchemaData<UsdMaterial>);

std::optional<UsdShader> UsdShader::read(const UsdStage& stage, std::string_view prim) {
    const auto view = UsdTypedViewConstructor("Shader").get(stage, prim);
    if (!view) return std::nullopt;
    auto attribute = [&](std::string_view name) { return stage.attribute(view->prim, name); };
    UsdShader out;
    out.path = view->prim.path();
    out.diffuse_color = vec3_attribute(attribute("inputs:diffuse_color_constant"));
    // inputs:diffuse_color_constant wins when a shader carries both colours; this name is
    // consulted only if the first gave no vector.
    if (!out.diffuse_color) out.diffuse_color = vec3_attribute(attribute("inputs:diffuseColor"));
    out.id = token_or_string_attribute(attribute("info:id"));
    out.diffuse_texture = stage.asset_path_attribute(attribute("inputs:diffuse_texture"));
    out.mdl_source_asset = stage.asset_path_attribute(attribute("info:mdl:sourceAsset"));
    out.mdl_sub_identifier = token_or_string_attribute(attribute("info:mdl:sourceAsset:subIdentifier"));
    return out;
}

UsdMaterial UsdMaterialReader::read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                      UsdSchemaReadContext& context) const {
    const auto& reader = *stage.stage();
    UsdMaterial out;
    out.path = view.prim.path();
    // The plain surface output is tried before the MDL one. The first connection whose prim reads
    // as a Shader ends the search, which takes a break in both loops.
    for (const char* output : {"outputs:surface", "outputs:mdl:surface"}) {
        for (const auto& target : usd_reader::attribute_connections(reader, stage.attribute(view.prim, output).path)) {
            // A connection target names a property, so "/M/S.outputs:out" is cut to "/M/S" before
            // the shader read.
            out.surface_shader = UsdShader::read(stage, usd_reader::path::prim_part(target));
            if (out.surface_shader) break;
        }
        if (out.surface_shader) break;
    }
    if (!out.surface_shader) {
        // With no usable connection, the first direct child that reads as a Shader is taken;
        // deeper descendants are not searched.
        for (const auto& child : reader.child_names(view.prim.path())) {
            out.surface_shader = UsdShader::read(stage, usd_reader::path::append_child(view.prim.path(), child));
            if (out.surface_shader) break;
        }
    }
    out.physics_material = UsdPhysicsMaterial::read(stage, view.prim.path(), context);
    return out;
}

std::optional<UsdMaterial> UsdMaterial::read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    return read_typed<UsdMaterial>(UsdMaterialReader(), "Material", stage, prim, context);
}

UsdMaterialBinding UsdMaterialBinding::from_paths(const std::optional<std::string>& material,
                                                  const std::optional<std::string>& physics) {
    return {material, physics};
}

std::optional<UsdMaterialBinding> UsdMaterialBinding::read_api_schema(const UsdStage& stage, std::string_view prim) {
    if (UsdApiViewConstructor("MaterialBindingAPI").get(stage, prim)) return read_api_schema_view(stage, prim);
    // Without the applied API the binding is still looked up, and the result is empty only if
    // neither path was found.
    auto local = read_local(stage, prim);
    if (!local.material_path && !local.physics_material_path) return std::nullopt;
    return local;
}

UsdMaterialBinding UsdMaterialBinding::read_api_schema_view(const UsdStage& stage, std::string_view prim) {
    const auto& reader = *stage.stage();
    const PrimRef ref(prim);
    for (const auto& ancestor : usd_reader::prim_and_ancestors(ref.path())) {
        for (const auto& name : reader.property_names(ancestor)) {
            // The prefix test also matches longer names such as "material:binding:physics". One
            // string-valued bindMaterialAs on the prim or an ancestor sends the whole read, both
            // purposes, to read_local.
            if (!name.starts_with("material:binding")) continue;
            const auto strength = reader.property_metadata(usd_reader::path::append_property(ancestor, name), "bindMaterialAs");
            if (strength && strength->kind == usd_reader::ValueKind::String) return read_local(stage, prim);
        }
    }
    return from_paths(usd_reader::computed_bound_material(reader, ref.path(), ""),
                      usd_reader::computed_bound_material(reader, ref.path(), "physics"));
}

UsdMaterialBinding UsdMaterialBinding::read_local(const UsdStage& stage, std::string_view prim) {
    const auto& reader = *stage.stage();
    const PrimRef ref(prim);
    const auto ancestors = usd_reader::prim_and_ancestors(ref.path());
    usd_reader::MembershipCache cache;
    auto material = usd_reader::bound_material_for_purpose(reader, ref.path(), ancestors, "", cache);
    auto physics = usd_reader::bound_material_for_purpose(reader, ref.path(), ancestors, "physics", cache);
    // The general material stands in for a missing physics binding, so the physics path stays
    // empty only when both lookups fail.
    if (!physics) physics = material;
    return from_paths(material, physics);
}

}  // namespace tarquen_usd_scene
