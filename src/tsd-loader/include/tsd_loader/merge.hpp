#pragma once

// An included world renamed, moved and merged into the top world of a load.

#include "tsd_loader/include.hpp"

#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace tsd_loader::merge {

/// The scene file each asset of the top world came from, by catalog and
/// name, so that a clash can name both files.
class AssetOrigins {
public:
    /// Notes `file` for every asset of `assets` not noted yet.
    void record(const tarquen_scene_descriptor::assets::AssetSpecs& assets, const std::filesystem::path& file);
    const std::filesystem::path& of(std::string_view catalog, const std::string& name) const;

private:
    std::map<std::pair<std::string, std::string>, std::filesystem::path, std::less<>> files_;
};

/// Suffixes every name of `included` with "/" + the include's name, moves
/// it by the include's pose, takes its visual, compile options, simulation
/// options and statistics where the include's switches say so, and merges
/// it into `top`. An asset whose name the top world already uses is kept
/// once when both are the same and refused otherwise. Throws `LoadError`
/// (`Parse`).
void merge_tsd(tarquen_scene_descriptor::World included, tarquen_scene_descriptor::World& top,
               const include::Include& include, AssetOrigins& origins);

}  // namespace tsd_loader::merge
