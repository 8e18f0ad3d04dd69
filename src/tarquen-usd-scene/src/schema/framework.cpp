/*
 * Finds out whether a prim has a given type or applied schema and wraps it in a view for the
 * readers. Failing to match gives an empty result, not an error.
 */
#include "tarquen_usd_scene/schema/framework.hpp"

namespace tarquen_usd_scene {

std::optional<UsdSchemaView> UsdTypedViewConstructor::get(const UsdStage& stage, std::string_view prim) const {
    const PrimRef ref(prim);
    // Exact comparison: derived types do not match, and neither does a prim without a type.
    if (stage.type_name(ref) != type_name_) return std::nullopt;
    return UsdSchemaView{ref};
}

std::optional<UsdSchemaView> UsdApiViewConstructor::get(const UsdStage& stage, std::string_view prim) const {
    const PrimRef ref(prim);
    if (!stage.stage()->has_applied_schema(ref.path(), schema_)) return std::nullopt;
    return UsdSchemaView{ref};
}

std::vector<UsdInstanceView> UsdInstanceViewConstructor::get_all(const UsdStage& stage, std::string_view prim) const {
    const PrimRef ref(prim);
    // The colon keeps schemas with a longer name from matching; "PhysicsDriveAPI:angular" yields
    // the instance "angular".
    const auto prefix = schema_ + ":";
    std::vector<UsdInstanceView> out;
    for (const auto& applied : stage.stage()->applied_schemas(ref.path()))
        if (applied.starts_with(prefix)) out.push_back({stage.stage(), ref, applied.substr(prefix.size())});
    return out;
}

}  // namespace tarquen_usd_scene
