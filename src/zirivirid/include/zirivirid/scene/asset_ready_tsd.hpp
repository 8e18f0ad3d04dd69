#pragma once

// The end of a scene-file load: the loaded world compiled and handed to the
// spawn, or the compile failure reported.

#include <zirivirid/io/scene_loading_settings.hpp>

#include <rararerud/asset/bufs.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/world.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <optional>

namespace zirivirid::scene {

/// Compiles `world` with the files of `assets` (relative to the scene file's
/// directory) and queues `SpawnSceneFromModel`; a compile failure is logged
/// as "Failed to compile scene: {}" and reported as a failed load step, and
/// the current scene stays.
struct SpawnSceneFromAssetReadyTsd {
    render_platform::app::AssetSourceId source;
    tarquen_scene_descriptor::World world;
    std::optional<std::filesystem::path> path;
    io::SceneLoadingSettings settings;
    rararerud::asset::BufMap assets;

    void apply(render_platform::app::World& ecs);
};

}  // namespace zirivirid::scene
