#pragma once

// The cameras that show a compiled model: one scene camera per model camera
// and world, and the one orbiting system camera "Free" that sees every world.

#include <rararerud/plugins/camera.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zirivirid::visual::camera {

using render_toolkit::spawn::camera::SystemCamera;
using ImageHandle = render_platform::app::Handle<render_platform::render::Image>;

/// Whether the user wants the camera to render.
struct CameraEnabled {
    bool value = true;
    friend bool operator==(const CameraEnabled&, const CameraEnabled&) = default;
};

/// The maps of the image-based light.
struct EnvironmentMapSource {
    ImageHandle diffuse;
    ImageHandle specular;
};

/// The settings every camera spawned for one model shares.
struct ShareCameraSetting {
    std::optional<Eigen::Vector3f> world_half_extent;
    std::optional<Eigen::Vector3f> world_center;
    /// The box the free camera starts framing (the bodies that move); the
    /// world's without one.
    std::optional<Eigen::Vector3f> view_half_extent;
    std::optional<Eigen::Vector3f> view_center;
    std::optional<ImageHandle> skybox;
    std::optional<EnvironmentMapSource> env_map;
    /// sRGB.
    std::optional<Eigen::Vector4f> haze;
    Eigen::Vector3f up = Eigen::Vector3f::UnitZ();
    float z_near_factor = 0.01f;
    float z_far_factor = 50.0f;
    /// Degrees.
    float free_azimuth = 0.0f;
    float free_elevation = 0.0f;
    float env_intensity = 1000.0f;
    bool ssao = false;
    bool ssgi = false;
    bool oit = false;
    bool disable_near_clip = false;
    /// ACES: asked for by the visual settings, or their ambient light alone
    /// passes the display's white at the cameras' exposure.
    bool tonemapping = false;

    /// Reads `CameraModel`, `Visuals`, `WorldBound` and `LowPhyScene`; the
    /// three switches are already combined with the model's settings. A
    /// missing one is a `VisualSpawnError` "Data not found: {}".
    static ShareCameraSetting make(const rararerud_core::model::Model& model, std::optional<ImageHandle> skybox,
                                   std::optional<EnvironmentMapSource> env_map, bool ssao, bool ssgi, bool oit);

    /// The length of the half extent, 1 without one.
    float extent() const;
    /// The length of the start view's half extent, `extent()` without one.
    float view_extent() const;
    /// The shortest arc from +Y onto `up`.
    Eigen::Quaternionf up_rotation() const;
};

/// The render target of a camera record and whether it is the window; an
/// image target is a new sRGB RGBA8 image of the record's resolution.
std::pair<render_platform::render::RenderTarget, bool> create_camera_render_target(
    const rararerud::plugins::camera::Camera& camera, render_platform::app::Assets<render_platform::render::Image>& images);

/// Queues one scene camera per model camera, children of `parent`, for
/// world `instance.first` of `instance.second`; returns them in model order.
std::vector<render_platform::app::Entity> spawn_cameras(
    render_platform::app::Commands& commands, const rararerud::plugins::camera::CameraModel& camera_model,
    render_platform::app::Assets<render_platform::render::Image>& images, ShareCameraSetting setting,
    render_platform::app::Entity parent, std::pair<std::uint64_t, std::uint64_t> instance);

/// Queues the removal of every system camera, then a new one "Free" from the
/// free-camera record, on `layers`; returns it.
render_platform::app::Entity spawn_system_camera(render_platform::app::Commands& commands,
                                                 render_platform::app::Assets<render_platform::render::Image>& images,
                                                 const rararerud::plugins::camera::CameraModel& camera_model,
                                                 ShareCameraSetting setting, render_platform::app::RenderLayers layers);

/// Despawns every entity marked `SystemCamera`.
struct DespawnSystemCamera {
    void apply(render_platform::app::World& world);
};

/// Cameras without `WindowCamera` are active exactly while enabled and
/// rendering into an image.
void sync_non_window_camera_outputs(render_platform::app::World& world);

/// Enters the image target of every camera that a viewport widget shows into
/// the render step's `TargetReads`, so that a scene camera drawn only when
/// read is drawn while a widget shows it.
void read_shown_camera_targets(render_platform::app::World& world);

/// Adds "zirivirid::visual::camera::sync_non_window_camera_outputs" and
/// "zirivirid::visual::camera::read_shown_camera_targets" to `PostUpdate`,
/// and inserts the orbit controller's `ActiveCameraData` when missing.
class MultibodyCameraPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::visual::camera
