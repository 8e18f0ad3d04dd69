#pragma once

// An opened, composed USD stage with its prims in traversal order, the stage
// metadata the conversion uses, asset anchoring, primvars, transforms with
// their caches and the composition diagnostics. It only reads; a stage and
// everything made from it belong to one thread.

#include "tarquen_usd_scene/diagnostic.hpp"
#include "tarquen_usd_scene/prim.hpp"
#include "tarquen_usd_scene/primvar.hpp"
#include "usd_reader/matrix.hpp"
#include "usd_reader/stage.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarquen_usd_scene {

/// An asset-valued attribute: as authored, anchored at the stage's file,
/// and resolved when the stage reader found the asset.
struct UsdAssetPath {
    std::string authored_path;
    /// The evaluated path anchored at the stage's file.
    std::string identifier;
    std::optional<std::string> resolved_path;
    bool operator==(const UsdAssetPath&) const = default;
};

/// The stage the schema readers read, with its transform caches.
class UsdStage {
public:
    /// Canonicalises `path` (file-system errors are thrown as they are),
    /// opens and composes the stage from the local file system and collects
    /// its prims in traversal order.
    static UsdStage open(const std::filesystem::path& path);
    /// The same from a stage the reader has already opened at `path`.
    static UsdStage from_reader(std::filesystem::path path, std::shared_ptr<const usd_reader::Stage> stage);

    UsdStage(UsdStage&&) = default;
    UsdStage& operator=(UsdStage&&) = default;
    UsdStage(const UsdStage&) = delete;
    UsdStage& operator=(const UsdStage&) = delete;

    /// The path of the stage's root file; canonical when made by `open`.
    const std::filesystem::path& path() const { return path_; }
    /// Every prim in traversal order.
    const std::vector<PrimRef>& prims() const { return prims_; }
    const std::shared_ptr<const usd_reader::Stage>& stage() const { return stage_; }

    /// The prim part of `path`; the prim may not exist.
    PrimRef prim_at(std::string_view path) const { return PrimRef(path); }
    /// The handle of the property `name` of a prim.
    usd_reader::Property attribute(const PrimRef& prim, std::string_view name) const;
    /// The prim's type name; none when it has none or does not exist.
    std::optional<std::string> type_name(const PrimRef& prim) const;
    /// The `defaultPrim` metadata as an absolute path; none when not authored.
    std::optional<std::string> default_prim_path() const;
    /// The `upAxis` metadata text, "Y" when not authored.
    std::string up_axis() const;
    /// The `metersPerUnit` metadata, none when not authored; see
    /// `meters_per_unit_from_value`.
    std::optional<double> meters_per_unit() const;
    /// The asset of an asset-valued attribute; none when not authored, an
    /// invalid-data error for a value of another kind.
    std::optional<UsdAssetPath> asset_path_attribute(const usd_reader::Property& attribute) const;
    /// The primvar "primvars:{name}" of a prim; none when not authored.
    std::optional<UsdPrimvar> primvar(const PrimRef& prim, std::string_view name) const;
    /// The prim's local-to-parent matrix from its ops at the default time
    /// (row vectors, translation in the last row); cached.
    usd_reader::Matrix4d local_transform(const PrimRef& prim) const;
    /// The prim's local-to-world matrix, composed up to the nearest
    /// `!resetXformStack!`; cached with every ancestor it computes.
    usd_reader::Matrix4d world_transform(const PrimRef& prim) const;
    /// The composition errors the stage reader met while opening the stage.
    std::vector<UsdDiagnostic> diagnostics() const;

    /// The transforms computed so far, by prim path: they only grow.
    using TransformCache = std::unordered_map<std::string, usd_reader::Matrix4d>;
    const TransformCache& local_transforms() const { return local_transforms_; }
    const TransformCache& world_transforms() const { return world_transforms_; }

private:
    UsdStage() = default;

    std::filesystem::path path_;
    std::vector<PrimRef> prims_;
    std::shared_ptr<const usd_reader::Stage> stage_;
    mutable TransformCache local_transforms_;
    mutable TransformCache world_transforms_;
};

/// `metersPerUnit` from its stage metadata value: a float or a double, else
/// an invalid-data error naming the value.
double meters_per_unit_from_value(const usd_reader::Value& value);

}  // namespace tarquen_usd_scene
