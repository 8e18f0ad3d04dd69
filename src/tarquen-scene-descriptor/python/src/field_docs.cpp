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
    FieldDoc{"FreeCamera", "orthographic", "uses a perspective\uFF08default) projection or an orthographic projection"},
    FieldDoc{"FreeCamera", "fovy", "vertical field of view(degrees)"},
    FieldDoc{"FreeCamera", "azimuth",
             "initial azimuth around the vertical z-axis in degrees. A value of 0\ncorresponds to looking in the "
             "positive x direction, while the default value of 90\ncorresponds to looking in the positive y direction."},
    FieldDoc{"FreeCamera", "elevation",
             "initial elevation in degrees, rotation around camera's x-axis, negative\ncorrespond to moving the camera "
             "up from the horizontal plane"},
    FieldDoc{"Probe", "texture", "Optional source texture name for this probe."},
    FieldDoc{"Probe", "position", "Probe center position."},
    FieldDoc{"Probe", "scale", "Probe box scale/extents."},
    FieldDoc{"GaussianSplat", "name", "Optional instance name."},
    FieldDoc{"GaussianSplat", "asset", "Reusable Gaussian cloud asset name."},
    FieldDoc{"GaussianSplat", "position", "Local translation relative to the parent frame."},
    FieldDoc{"GaussianSplat", "orientation", "Local orientation relative to the parent frame."},
    FieldDoc{"GaussianSplat", "scale", "Per-axis instance scale."},
    FieldDoc{"GaussianSplat", "opacity", "Opacity multiplier."},
    FieldDoc{"GaussianSplat", "splat_scale", "Gaussian covariance scale multiplier."},
    FieldDoc{"GaussianSplat", "group", "Visibility group."},
    FieldDoc{"GaussianCloudSource", "path", "Gaussian cloud file path."},
    FieldDoc{"GaussianCloudSource", "content_type", "Optional media type of the Gaussian cloud file."},
    FieldDoc{"HFieldSource", "ncol", "the number of columns"},
    FieldDoc{"HFieldSource", "nrow", "the number of rows"},
    FieldDoc{"HFieldSource", "size", "World-space X/Y size covered by this height field."},
    FieldDoc{"HFieldSource", "height_scale", "Multiplier applied to source height samples."},
    FieldDoc{"HFieldSource", "source_type", "Backing source data (file path or in-memory buffer)."},
    FieldDoc{"SimulateOption", "coacd_strategy", "CoACD parameters used when a mesh source is marked as allowing ACD."},
    FieldDoc{"CoACDConfig", "threshold", "Error threshold used by `CoACD` to decide whether a part should keep splitting."},
    FieldDoc{"CoACDConfig", "max_convex_hull", "Maximum number of hulls requested from the `CoACD` backend."},
    FieldDoc{"CoACDConfig", "preprocess_mode",
             "Whether `CoACD` should preprocess/remesh the input mesh before decomposition."},
    FieldDoc{"CoACDConfig", "prep_resolution", "Resolution used by the preprocess stage when remeshing is enabled."},
    FieldDoc{"CoACDConfig", "sample_resolution", "Number of samples used when evaluating concavity."},
    FieldDoc{"CoACDConfig", "mcts_nodes", "Number of MCTS nodes explored per split step."},
    FieldDoc{"CoACDConfig", "mcts_iteration", "Number of MCTS iterations used to search cutting planes."},
    FieldDoc{"CoACDConfig", "mcts_max_depth", "Maximum recursion depth for the MCTS search tree."},
    FieldDoc{"CoACDConfig", "pca", "Whether to apply PCA normalization before decomposition."},
    FieldDoc{"CoACDConfig", "merge", "Whether to merge output hulls after decomposition."},
    FieldDoc{"CoACDConfig", "decimate", "Whether to decimate the mesh before decomposition."},
    FieldDoc{"CoACDConfig", "max_ch_vertex", "Maximum vertex count allowed for backend-generated convex hulls."},
    FieldDoc{"CoACDConfig", "extrude", "Whether to extrude thin structures before decomposition."},
    FieldDoc{"CoACDConfig", "extrude_margin", "Margin used by the extrusion pass."},
    FieldDoc{"CoACDConfig", "apx_mode", "Convex approximation mode used inside `CoACD`."},
    FieldDoc{"CoACDConfig", "seed", "Random seed used by `CoACD`."},
    FieldDoc{"CoACDConfig", "real_metric", "Whether to interpret the threshold in scene units instead of normalized units."},
};

struct ClassDoc {
    std::string_view record;
    std::string_view text;
};

// Class texts whose wording is fixed; the other drafts say what they are.
constexpr std::array kClassDocs{
    ClassDoc{"Camera", "A camera definition with position, orientation, tracking, and projection settings."},
    ClassDoc{"FreeCamera", "A free-look camera defined by azimuth and elevation angles."},
    ClassDoc{"Probe", "A reflection probe capturing environment reflections within a bounding volume."},
    ClassDoc{"GaussianSplat", "A Gaussian cloud instance attached to the world or a link."},
    ClassDoc{"GaussianCloudSpec", "A reusable Gaussian cloud asset and its source."},
    ClassDoc{"GaussianCloudSource", "Source data for a reusable Gaussian cloud asset."},
    ClassDoc{"HFieldSource",
             "attention: the height values here (in `source_type.buffer.hfield`) are real values stored in\n"
             "MuJoCo-compatible row-major order, with row 0 on the -Y side and columns increasing toward +X."},
    ClassDoc{"CoACDConfig", "`CoACD` convex decomposition parameters stored in TSD simulation options."},
};

}  // namespace

std::string_view field_doc(std::string_view record, std::string_view field) {
    const auto found = std::find_if(kFieldDocs.begin(), kFieldDocs.end(), [&](const FieldDoc& doc) {
        return doc.record == record && doc.field == field;
    });
    return found == kFieldDocs.end() ? std::string_view{} : found->text;
}

std::string_view class_doc(std::string_view record) {
    const auto found =
        std::find_if(kClassDocs.begin(), kClassDocs.end(), [&](const ClassDoc& doc) { return doc.record == record; });
    return found == kClassDocs.end() ? std::string_view{} : found->text;
}

bool hidden_field(std::string_view record, std::string_view field) {
    return (record == "World" && field == "extension") || importer_field(record, field);
}

bool importer_field(std::string_view record, std::string_view field) {
    return record == "FreeJoint" && field == "damping";
}

}  // namespace tarquen_scene_descriptor::pybindings
