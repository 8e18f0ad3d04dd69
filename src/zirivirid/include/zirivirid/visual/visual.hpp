#pragma once

// The entities that show a compiled model: once per spawn the system camera
// with its head light, the shared directional lights and the light probes;
// per world an instance root with one entity per link, geometry and mesh,
// the world's cameras and lights, and the gizmo tag entities. Everything is
// queued on the command queue; nothing runs per frame.

#include <zirivirid/gsrender/gsrender.hpp>
#include <zirivirid/io/render/render_assets.hpp>
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/error.hpp>
#include <zirivirid/visual/gizmo_tags.hpp>
#include <zirivirid/visual/mesh_markers.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/model/collider.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/render/image.hpp>
#include <render_toolkit/scene/mesh_bundle.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>

namespace zirivirid::visual {

using camera::EnvironmentMapSource;
using camera::ImageHandle;

/// The directional light that rides on the system camera.
struct CameraHeadLight {};

/// What the spawning operations queue on and read.
struct VisualSystemParams {
    render_platform::app::Commands& commands;
    render_toolkit::visual::VisualConfig& visual_config;
};

/// The scene-load switches the visuals follow.
struct VisualSwitches {
    bool enable_shadow = true;
    bool enable_ssao = false;
    bool enable_ssgi = false;
    bool enable_oit = false;
    /// Every world's lights on the system layers rather than its own.
    bool share_lights_between_envs = false;
};

/// One world of a spawn.
struct InstanceVisualParams {
    std::uint64_t world_index = 0;
    std::uint64_t world_count = 1;
    render_platform::app::Entity scene_entity = render_platform::app::Entity::PLACEHOLDER;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    bool spawn_cameras = true;
    bool spawn_lights = true;
    bool show_infinite_plane = true;
    /// No geometry gets a visibility range.
    bool camera_limit_exceeded = false;
};

/// The "skybox" texture when it was loaded as a skybox.
std::optional<ImageHandle> get_skybox_tex(const io::render::SceneRenderAssets& assets);

/// "diff_env_map" and "spec_env_map" when both are there.
std::optional<EnvironmentMapSource> get_envmap_tex(const io::render::SceneRenderAssets& assets);

/// One light probe per probe of the model's visual settings whose texture
/// is loaded; none without "diff_env_map".
void spawn_probes(VisualSystemParams& params, const rararerud_core::model::Model& model,
                  const io::render::SceneRenderAssets& assets);

/// The system camera with its head light, and the model's directional
/// lights shared by all worlds when there are several. Removes the shared
/// lights and probes of an earlier spawn. Returns the system camera, which
/// the caller makes the user interface's target camera. A model without
/// `Visuals`, `Lights` or `CameraModel` is a `VisualSpawnError` and queues
/// nothing.
render_platform::app::Entity spawn_model_visuals(VisualSystemParams& params, const rararerud_core::model::Model& model,
                         const io::render::SceneRenderAssets& assets,
                         render_platform::app::Assets<render_platform::render::Image>& images,
                         std::uint64_t world_count, const VisualSwitches& switches);

/// Everything of one world below its scene entity, ending with the
/// `SceneVisualization` on it. `splats` holds the cloud handles of the
/// spawn, by cloud name.
void spawn_instance_visuals(const rararerud_core::model::Model& model, const io::render::SceneRenderAssets& assets,
                            const gsrender::SplatRenderHandles& splats,
                            render_platform::app::Assets<render_platform::render::Image>& images,
                            VisualSystemParams& params, const VisualSwitches& switches,
                            const InstanceVisualParams& instance);

/// One geometry entity below `owner` with one mesh entity per bundle;
/// `segmentation` is the world's running mesh count, read and advanced.
render_platform::app::Entity spawn_visual_geometry(const rararerud_hl::model::collider::ApparentGeometry& geometry,
                                                   std::uint64_t geometry_index,
                                                   const render_toolkit::scene::MeshBundles& bundles,
                                                   VisualSystemParams& params, render_platform::app::Entity owner,
                                                   bool no_frustum_cull, bool not_shadow_caster,
                                                   const InstanceVisualParams& instance, std::uint64_t& segmentation);

}  // namespace zirivirid::visual
