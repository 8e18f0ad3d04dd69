#pragma once

// The commands that open, reopen, reset and spawn scenes.

#include <zirivirid/io/scene_loading_settings.hpp>

#include <rararerud_core/model/model.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/world.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zirivirid::command {

inline constexpr std::string_view kLogTarget = "zirivirid::command";

/// Opens a scene file (an asset path, "source://path" or a bare path)
/// through the scene-file loader.
struct SpawnSceneFromFile {
    std::string path;
    io::SceneLoadingSettings settings;

    void apply(render_platform::app::World& world);
};

/// Spawns a compiled model; no settings: one world at the origin. A model
/// that cannot be spawned is reported as a failed load step and an error;
/// the current scene stays.
struct SpawnSceneFromModel {
    render_platform::app::AssetSourceId source;
    std::optional<io::SceneLoadingSettings> settings;
    rararerud_core::model::Model model;

    void apply(render_platform::app::World& world);
};

/// What a reload asks the scene-file loader for: the model's file in the
/// source of the scenes, with their per-world entries.
struct ReloadRequest {
    std::string path;
    io::SceneLoadingSettings settings;
};

/// Nothing when there is no model or it was not compiled from a file.
/// Throws `MissingResource` without the simulation.
std::optional<ReloadRequest> reload_request(render_platform::app::World& world);

/// Reads the model's file again for the same worlds.
struct ReloadModelFile {
    void apply(render_platform::app::World& world);
};

/// Every world back to the model's initial state; nothing is respawned.
struct ResetAllScenes {
    void apply(render_platform::app::World& world);
};

}  // namespace zirivirid::command
