#pragma once

// Cameras: the scene's cameras compiled into a table every world shares,
// each world keeping its own camera poses, moved each step by the tracking
// stage towards the links the cameras follow.

#include <rararerud_core/graph/step_context.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/plugin.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>
#include <tarquen_scene_descriptor/camera.hpp>
#include <tarquen_scene_descriptor/free_camera.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rararerud::plugins::camera {

using tarquen_scene_descriptor::visual::PositionTrack;
using tarquen_scene_descriptor::visual::RotationTrack;

struct WindowTarget {
    friend bool operator==(const WindowTarget&, const WindowTarget&) = default;
};
struct ImageTarget {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ImageTarget&, const ImageTarget&) = default;
};
using RenderTarget = std::variant<WindowTarget, ImageTarget>;

/// One compiled camera; its pose is in its parent's frame (the link's, or
/// the world's for a world camera).
struct Camera {
    /// Apparent link index; none for a world camera.
    std::optional<std::uint64_t> link;
    /// The link `LookAtLink` looks at; none when unnamed or not a link.
    std::optional<std::uint64_t> track_target;
    bool has_resolution = false;
    std::uint64_t resolution_x = 1;
    std::uint64_t resolution_y = 1;
    std::optional<std::string> name;
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    RenderTarget render_target;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    /// Degrees.
    float fovy = 0.0f;
    /// 0 or less: the camera jumps to its target.
    float track_position_speed = 0.0f;
    float track_rotation_speed = 0.0f;
    float znear = 0.0f;
    float zfar = 0.0f;
    bool orthographic = false;
    bool depth_only = false;
    PositionTrack position_track = PositionTrack::Free;
    RotationTrack rotation_track = RotationTrack::Free;
};

/// A camera pose in world coordinates.
struct CameraPose {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
};

/// Per world: one pose per camera, in camera order.
struct CameraData {
    std::vector<CameraPose> poses;
};

/// The camera table (a model component): world cameras first, then link
/// cameras link by link.
struct CameraModel {
    Camera system_camera;
    std::vector<Camera> cameras;
    /// Named cameras only.
    std::unordered_map<std::string, std::size_t> name_to_index;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    /// The world pose of every camera in the scene's configuration; each
    /// new world starts from it.
    std::vector<CameraPose> initial_poses;

    /// "Camera name '{}' is not unique" (a compile error) for a repeated name.
    CameraModel(Camera system_camera, std::vector<Camera> cameras, float azimuth, float elevation);

    /// A `CameraData` holding `initial_poses`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

/// Where a camera rides: an entry of the world's `GlobalTransforms` and the
/// camera's pose relative to it.
struct LowTrack {
    std::uint64_t link = 0;
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// One per camera (a model component).
struct LowTrackModel {
    std::vector<LowTrack> tracks;
};

/// The descriptor camera compiled; `track_target` resolved by link name.
Camera convert_tsd_camera(const tarquen_scene_descriptor::visual::Camera& camera, std::optional<std::uint64_t> link,
                          const rararerud_hl::model::apparent::ApparentModel& apparent);

/// The model's camera table; none when it holds none.
const CameraModel* cameras(const rararerud_core::model::Model& model);
CameraModel* cameras_mut(rararerud_core::model::Model& model);

/// Moves every tracking camera of the world towards its target.
/// Reads `Options`, `CameraModel`, `LowTrackModel`, `ApparentModel`,
/// `LowPhyScene`, world `GlobalTransforms`; writes world `CameraData`
/// (docs/step.md).
struct UpdateCamerasStage {
    void run(rararerud_core::graph::StepContext ctx) const;
};

class CompileCameras final : public rararerud_hl::tsd2model::Plugin<CompileCameras> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kCompileCameras;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    /// Adds the tracking stage to both graphs only when there is a camera.
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud::plugins::camera
