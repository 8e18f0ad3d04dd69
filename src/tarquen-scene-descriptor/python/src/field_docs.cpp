#include "tarquen_scene_descriptor/python/classes.hpp"

#include <algorithm>
#include <array>

namespace tarquen_scene_descriptor::pybindings {

namespace {

struct FieldDoc {
    std::string_view record;
    std::string_view field;
    std::string_view text;
};

// Texts of the properties whose wording is fixed; the others open with
// their Python type and "(Read/Write)" alone.
constexpr std::array kFieldDocs{
    FieldDoc{"World", "name", "Scene identifier."},
    FieldDoc{"World", "assets", "Reusable asset catalogs (meshes, materials, textures, etc.)."},
    FieldDoc{"World", "hierarchy", "Articulated-body hierarchy definition."},
    FieldDoc{"World", "actuators", "Actuator definitions."},
    FieldDoc{"World", "equality_constraint_set",
             "The equality constraints that should be satisfied by the articulated bodies."},
    FieldDoc{"World", "collision_ignores", "Global collision ignore pairs."},
    FieldDoc{"World", "simulate_option", "Physics simulation options."},
    FieldDoc{"World", "visual", "Renderer/visualization options."},
    FieldDoc{"World", "free_camera", "Initial free-camera parameters for viewers."},
    FieldDoc{"World", "sensors", "Sensor definitions."},
    FieldDoc{"World", "tendon_set", "The tendons that constrain joints. Currently only work for multibody joints."},
    FieldDoc{"World", "statistic", "Scene statistics metadata."},
    FieldDoc{"World", "keyframes", "Saved keyframe states."},
    FieldDoc{"World", "compile_options", "Compile-time options used by model compilers."},
    FieldDoc{"World", "source_path", "Optional source file path used for resolving relative assets."},
    FieldDoc{"LidarSensor", "name", "Optional sensor name."},
    FieldDoc{"LidarSensor", "site", "Site that defines the lidar frame."},
    FieldDoc{"LidarSensor", "cutoff", "Maximum ray distance per beam."},
    FieldDoc{"LidarSensor", "pattern", "Geometric scan pattern. Flattened into a stable beam table at build time."},
    FieldDoc{"LidarSensor", "exclude",
             "Self-filter policy: which colliders of the sensor's own mount the beams ignore. Defaults to "
             "`parentbody`."},
    FieldDoc{"LidarSensor", "reportrate",
             "Horizontal columns reported per second, for `Grid` and `Rings` patterns in place of `hscan` (never "
             "both). Needs `hz`: the column count is reportrate / hz, rounded. Not for `Explicit` patterns."},
    FieldDoc{"LidarSensor", "hz",
             "Rotation rate in Hz. None (the default) takes a static snapshot of every beam each physics step; n "
             "spreads each frame over 1/n seconds and publishes one point cloud accumulated in the world frame per "
             "period. Lidars always publish point output. 1/n is checked against the time step when the model is "
             "built."},
    FieldDoc{"LidarReturns", "distance", "Report the hit distance. No-hit writes -1."},
    FieldDoc{"LidarReturns", "point",
             "Report hit point coordinates (world frame under in-frame spreading). No-hit writes zeros."},
    FieldDoc{"LidarReturns", "normal", "Report hit surface normal. No-hit writes zeros."},
    FieldDoc{"Camera", "name", "The name of the camera."},
    FieldDoc{"Camera", "position", "The local position of the camera."},
    FieldDoc{"Camera", "orientation", "The local orientation of the camera."},
    FieldDoc{"Camera", "position_track", "Position tracking behavior."},
    FieldDoc{"Camera", "rotation_track", "Rotation tracking behavior."},
    FieldDoc{"Camera", "track_target", "The track target name. Currently only used for `RotationTrack::LookAtLink`."},
    FieldDoc{"Camera", "orthographic", "Whether to use orthographic projection."},
    FieldDoc{"Camera", "fovy", "degrees"},
    FieldDoc{"Camera", "depth_only", "Whether to render depth only."},
    FieldDoc{"Camera", "znear", "The near clipping plane distance. If 0, it will be computed from global config\nautomatically."},
    FieldDoc{"Camera", "zfar", "The far clipping plane distance. If 0, it will be computed from global config\nautomatically."},
    FieldDoc{"Camera", "track_position_speed", "The speed of the camera to reach the target position. 0 means no speed limit."},
    FieldDoc{"Camera", "track_rotation_speed",
             "The speed of the camera to reach the target orientation. 0 means no speed limit."},
    FieldDoc{"Camera", "resolution_x", "The camera render resolution width."},
    FieldDoc{"Camera", "resolution_y", "The camera render resolution height."},
    FieldDoc{"MeshData", "vertices", "Vertex positions as (N, 3) array."},
    FieldDoc{"MeshData", "triangles",
             "Triangle index buffer. Each element contains three vertex indices forming a triangle.\nWhen `None` or "
             "empty, this mesh is topology-less point cloud input for canonicalization."},
    FieldDoc{"MeshData", "texcoord", "Texture coordinates as (N, 2) array, or None."},
    FieldDoc{"MeshData", "normal", "Vertex normals as (N, 3) array, or None."},
    FieldDoc{"MeshData", "tangents", "Vertex tangents as (N, 4) array, or None."},
    FieldDoc{"MeshData", "name", "The name of the mesh (used to reference it in Geometry)."},
};

}  // namespace

std::string_view field_doc(std::string_view record, std::string_view field) {
    const auto found = std::find_if(kFieldDocs.begin(), kFieldDocs.end(), [&](const FieldDoc& doc) {
        return doc.record == record && doc.field == field;
    });
    return found == kFieldDocs.end() ? std::string_view{} : found->text;
}

bool hidden_field(std::string_view record, std::string_view field) {
    return record == "World" && field == "extension";
}

}  // namespace tarquen_scene_descriptor::pybindings
