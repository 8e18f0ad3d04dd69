#pragma once

// `package://<package>/<path>` asset paths resolved through the package.xml
// manifests that lie in a URDF file's directory or above it.

#include <common_compiler/error.hpp>
#include <common_compiler/file_source.hpp>
#include <tarquen_scene_descriptor/assets/asset_specs.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace urdf2tsd::package_uri {

/// Package name to the path of `..` segments leading from the URDF file's
/// directory up to the manifest's directory (empty: that directory itself).
using PackageRoots = std::map<std::string, std::filesystem::path>;

/// Walks the ancestors of `directory`, nearest first, and stops at the first
/// valid manifest. A manifest that cannot be read or parsed is skipped with
/// a warning naming it, so that it fails no URDF below it.
PackageRoots discover_package_roots(const common_compiler::AsyncLoad2Buf& source, const std::filesystem::path& directory);

/// The URDF file's directory and the file source that says which files lie
/// around it.
struct UrdfDirectory {
    const common_compiler::AsyncLoad2Buf& source;
    std::filesystem::path path;
};

/// Rewrites the package URIs among the path-sourced meshes and file
/// textures in place. With `directory`, the asset of a package no manifest
/// names, when no file lies under the URDF file's directory, is looked for in
/// the nearest folder named after the package at or above it (a ROS
/// description package without its package.xml: `package://arm/meshes/a.stl`
/// beside `arm/urdf/arm.urdf` is `../meshes/a.stl`). Throws `LoadError` (`InvalidPath`), also for a mesh whose package
/// URI was looked for in several places there and lies in none, naming the
/// URI and those places.
void resolve_asset_paths(tarquen_scene_descriptor::assets::AssetSpecs& assets, const PackageRoots& roots,
                         const std::optional<UrdfDirectory>& directory = std::nullopt);

/// None for a path that is no package URI; otherwise the file path, relative
/// to the URDF file's directory. Throws `LoadError` (`InvalidPath`).
std::optional<std::filesystem::path> resolve_package_uri(const std::filesystem::path& path, const PackageRoots& roots);

/// The asset path with "." and empty segments dropped and ".." applied;
/// throws when it climbs above the package root.
std::filesystem::path normalize_asset_segments(std::string_view uri, std::string_view asset_path);

/// Lexical: ".." above a root is dropped, above a relative start kept.
std::filesystem::path normalize_source_path(const std::filesystem::path& path);

/// One ".." per component by which `directory` is deeper than `ancestor`.
std::filesystem::path relative_ancestor_from(const std::filesystem::path& directory, const std::filesystem::path& ancestor);

/// `InvalidPath` {uri, "invalid package URI: {reason}"}.
common_compiler::LoadError invalid_package_uri(std::string_view uri, std::string_view reason);

/// `InvalidPath` {path, reason}.
common_compiler::LoadError invalid_path(std::filesystem::path path, std::string reason);

}  // namespace urdf2tsd::package_uri
