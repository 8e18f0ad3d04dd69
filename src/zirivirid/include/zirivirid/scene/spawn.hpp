#pragma once

// A compiled model onto the screen and into the simulation: the previous
// scene goes, one scene per entry of the loading settings comes, simulated
// entries get a world whose poses their visuals follow.

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/io/scene_loading_settings.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/visual/visual.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/render/image.hpp>
#include <tarquen_editor/editor.hpp>
#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace zirivirid::scene {

inline constexpr std::string_view kLogTarget = "zirivirid::scene";

/// A scene of more worlds than this is drawn with simplified render meshes.
inline constexpr std::size_t kSimplifyAbove = 100;

/// The model cannot be spawned (a part it needs is missing); nothing was
/// changed.
class SpawnError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// What the spawn reads and writes; the optional ones may be absent.
struct SpawnSceneParams {
    rararerud::rararerud::RarareRud& sim;
    const render_platform::app::AssetServer& asset_server;
    render_platform::app::Assets<render_platform::render::Image>& image_assets;
    const tarquen_editor::Editor* editor;
    ui::scenes::KeyframeConfig* keyframe_config;
    visual::VisualSystemParams visual_params;
    render::RenderWorld& render_world;
    gizmos::GizmosSettings& gizmos_settings;
};

/// Pixels (width, height) of the primary window.
using WindowSize = std::pair<std::uint32_t, std::uint32_t>;

/// Spawns `model` with `settings` (whose instances are taken out). The
/// entities and events are queued on the visual parameters' commands, which
/// the caller applies. A `SpawnError` leaves the previous scene, the
/// simulation and the resources as they were and queues nothing.
void spawn_from_model(rararerud_core::model::Model model, render_platform::app::AssetSourceId source,
                      SpawnSceneParams& params, io::SceneLoadingSettings& settings,
                      std::optional<WindowSize> window_size);

}  // namespace zirivirid::scene
