/*
 * Opens a USD file and gives typed access to its prims, attributes, stage metadata and composition
 * errors. Opening canonicalises the path, loads the reader stage and then walks it once to build
 * the prim list. Attribute handles pair the shared reader stage with a property path, and their
 * values are looked up later. Absent metadata gives a default or an empty result, while an asset
 * attribute or unit scale of the wrong kind fails.
 */
#include "tarquen_usd_scene/stage.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/value.hpp"
#include "usd_reader/path.hpp"
#include "vorrik_utils/path.hpp"
#include "vorrik_utils/utf8.hpp"

namespace tarquen_usd_scene {

UsdStage UsdStage::open(const std::filesystem::path& path) {
    // std::filesystem::canonical throws when the file does not exist, so a missing path ends here,
    // before the UTF-8 check.
    auto canonical = std::filesystem::canonical(path);
    if (!vorrik_utils::is_utf8(canonical.native()))
        fail(ErrorKind::InvalidInput, "USD path is not valid UTF-8: {}", vorrik_utils::path::display(canonical));
    auto stage = usd_reader::Stage::open(canonical.native(), std::make_shared<usd_reader::FileSystemResolver>());
    return from_reader(std::move(canonical), std::move(stage));
}

UsdStage UsdStage::from_reader(std::filesystem::path path, std::shared_ptr<const usd_reader::Stage> stage) {
    UsdStage out;
    out.path_ = std::move(path);
    out.stage_ = std::move(stage);
    // Depth-first pre-order with children in stage order; an inactive,
    // unloaded, undefined or abstract prim is skipped with its subtree.
    std::vector<std::string> pending{"/"};
    while (!pending.empty()) {
        std::string prim = std::move(pending.back());
        pending.pop_back();
        // The pseudo-root "/" only seeds the walk: its status is not checked and it is not added
        // to the list.
        if (prim != "/") {
            const auto status = out.stage_->status(prim);
            if (!status.active || !status.loaded || !status.defined || status.abstract) continue;
            out.prims_.emplace_back(prim);
        }
        const auto& children = out.stage_->child_names(prim);
        // The vector is a stack, so children go on in reverse. For A then B, B is pushed first and
        // A is popped first, along with its whole subtree before B.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(usd_reader::path::append_child(prim, *child));
    }
    return out;
}

// Only joins the path, giving for example "/World.size"; whether the property exists shows when
// its value is asked for.
usd_reader::Property UsdStage::attribute(const PrimRef& prim, std::string_view name) const {
    return {stage_, prim.path() + "." + std::string(name)};
}

std::optional<std::string> UsdStage::type_name(const PrimRef& prim) const { return stage_->type_name(prim.path()); }

std::optional<std::string> UsdStage::default_prim_path() const {
    const auto name = stage_->default_prim();
    if (!name || name->empty()) return std::nullopt;
    // The metadata may hold a bare name or a full path; both "World" and "/World" come out as
    // "/World".
    return name->front() == '/' ? *name : "/" + *name;
}

std::string UsdStage::up_axis() const {
    const auto value = stage_->stage_metadata("upAxis");
    if (value && (value->kind == usd_reader::ValueKind::String || value->kind == usd_reader::ValueKind::Token))
        return value->texts.front();
    // Y is USD's own fallback up axis; it also covers metadata of a kind other than string or
    // token.
    return "Y";
}

// Accepts floating-point values only; an integer value fails like any other kind.
double meters_per_unit_from_value(const usd_reader::Value& value) {
    if (value.kind == usd_reader::ValueKind::Float || value.kind == usd_reader::ValueKind::Double)
        return value.reals.front();
    fail(ErrorKind::InvalidData, "expected numeric metersPerUnit stage metadata, got {}", usd_reader::debug_text(value));
}

std::optional<double> UsdStage::meters_per_unit() const {
    const auto value = stage_->stage_metadata("metersPerUnit");
    if (!value) return std::nullopt;
    return meters_per_unit_from_value(*value);
}

std::optional<UsdAssetPath> UsdStage::asset_path_attribute(const usd_reader::Property& attribute) const {
    const auto value = attribute.stage->attribute_value(attribute.path);
    if (!value) return std::nullopt;
    if (value->kind != usd_reader::ValueKind::AssetPath)
        fail(ErrorKind::InvalidData, "expected asset attribute {}, got {}", attribute.path, usd_reader::debug_text(*value));
    const auto& asset = value->assets.front();
    // The identifier is built from the evaluated path, or the authored one if there is none, with
    // the stage file's path as the anchor. The authored text is kept unchanged beside it.
    return UsdAssetPath{asset.authored,
                        usd_reader::Resolver::create_identifier(asset.evaluated.value_or(asset.authored), path_.native()),
                        asset.resolved};
}

std::vector<UsdDiagnostic> UsdStage::diagnostics() const {
    std::vector<UsdDiagnostic> out;
    for (const auto& error : stage_->composition_errors())
        out.push_back({std::string(usd_reader::kind_name(error.kind)), error.message(), error.debug()});
    return out;
}

}  // namespace tarquen_usd_scene
