/*
 * Holds the fixed English wording of the Python bindings' docstrings and answers lookups into it
 * by name. Four constant tables cover properties, classes, enumeration members and static
 * constructors; each has a matching function that scans it from the top and returns a view of the
 * first row whose names match, or an empty view when no row does. The class lookup also has a
 * variant that substitutes a caller's own text on a miss. Two predicates at the end, independent
 * of the tables, pick out fields by record and field name. Nothing here changes at run time, so no
 * call depends on an earlier one.
 */
#include "tarquen_scene_descriptor/python/classes.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace tarquen_scene_descriptor::pybindings {

namespace {

// One row of the property table, found by the pair of record and field. It has to stay a plain
// aggregate of literal types, because the rows are brace-initialised inside a constexpr array. The
// array's element type and length are deduced from the rows, so a new row needs no count updated,
// but it must spell out the struct name: bare braces would give the deduction nothing to work
// from. All three members have the same type, so the compiler cannot notice two strings written in
// the wrong order.
struct FieldDoc {
    // First half of the key, written without a namespace. Field names repeat between records, so
    // this half is needed to tell rows apart: "name" gives "Scene identifier." under "World" but
    // "The name of the camera." under "Camera". Rows of one record need not be adjacent, as the
    // three equality constraint records show by alternating, so a search cannot stop when the
    // record changes.
    std::string_view record;
    // Second half of the key, and it must equal the caller's string to the character, trailing
    // underscore included. The rows use "type_", "ref_" and "match_", so asking for "type" on
    // "Joint" finds nothing. A field renamed elsewhere but not here raises no error; its lookup
    // simply starts to come back empty.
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
    FieldDoc{"Hierarchy", "bodies",
             "All multibodies in the world. Each element represents the base link of a multibody."},
    FieldDoc{"Hierarchy", "geoms", "Static geometries under the world."},
    FieldDoc{"Hierarchy", "lights", "Static lights under the world."},
    FieldDoc{"Hierarchy", "cameras", "Static cameras under the world."},
    FieldDoc{"Hierarchy", "sites", "Static sites under the world."},
    FieldDoc{"Hierarchy", "gaussian_splats", "Static Gaussian cloud instances under the world."},
    FieldDoc{"Body", "link", "The base link of the body."},
    FieldDoc{"Body", "mocap", "Whether this is a mocap body. only work when the body is fixed type"},
    FieldDoc{"Link", "name", "name of the link."},
    FieldDoc{"Link", "local_rotation", "The link's rotation in the parent frame."},
    FieldDoc{"Link", "local_translation", "The link's translation in the parent frame."},
    FieldDoc{"Link", "inertial", "Inertial properties expressed in this link's local frame."},
    FieldDoc{"Link", "gravcomp",
             "Gravity compensation, a value of 1 creates a force counter to the body\u2019s gravity."},
    FieldDoc{"Link", "disable_self_collision",
             "Disable self collision for this link and its descendants.\nIf false, it should inherit from parent "
             "or enable if root link."},
    FieldDoc{"Link", "children", "Child links in the kinematic tree."},
    FieldDoc{"Link", "joints", "The joints connecting this link to the parent body."},
    FieldDoc{"Link", "geoms", "The geometries attached to this link."},
    FieldDoc{"Link", "lights", "The lights attached to this link."},
    FieldDoc{"Link", "cameras", "The cameras attached to this link."},
    FieldDoc{"Link", "sites", "The sites attached to this link."},
    FieldDoc{"Link", "gaussian_splats", "The Gaussian cloud instances attached to this link."},
    FieldDoc{"Joint", "name", "The name of the joint connecting this link to the parent body. Needed for actuators."},
    FieldDoc{"Joint", "type_", "Joint kinematic type."},
    FieldDoc{"Joint", "axis", "Joint axis in parent/body frame (for revolute/slide joints)."},
    FieldDoc{"Joint", "ref_", "The initial position or angle of the joint, only used for slide and hinge joints."},
    FieldDoc{"Joint", "margin", "The distance threshold below which limits become active."},
    FieldDoc{"Joint", "pos_limit", "The position limit range of the joint."},
    FieldDoc{"Joint", "limit_force", "The constraint force applied to the joint when it goes beyond the limits."},
    FieldDoc{"Joint", "actuator_force_limit", "The force limit that actuator can apply to the joint."},
    FieldDoc{"Joint", "friction_loss", "Joint friction-loss magnitude."},
    FieldDoc{"Joint", "friction_damping",
             "The data for frictionloss soft constraint, from solreffriction and solimpfriction."},
    FieldDoc{"Joint", "spring_damper", "Optional spring-damper behavior around `ref_`."},
    FieldDoc{"Joint", "armature", "Additional diagonal inertia on joint DoFs."},
    FieldDoc{"Joint", "pos", "The joint position of attached body in the body coordinate frame."},
    FieldDoc{"FreeJoint", "name", "Optional free-joint name."},
    FieldDoc{"FreeJoint", "friction_loss", "Joint friction-loss magnitude."},
    FieldDoc{"FreeJoint", "armature", "Additional diagonal inertia on joint DoFs."},
    FieldDoc{"Geometry", "name", "Optional geometry name."},
    FieldDoc{"Geometry", "shape", "Geometry primitive/source type."},
    FieldDoc{"Geometry", "position", "Local translation relative to link frame."},
    FieldDoc{"Geometry", "orientation", "Local orientation relative to link frame."},
    FieldDoc{"Geometry", "mesh_scale", "scale mesh to geom"},
    FieldDoc{"Geometry", "hfield", "Referenced height-field asset name when `shape` is `HField`."},
    FieldDoc{"Geometry", "collision_mask", "Collision filtering mask."},
    FieldDoc{"Geometry", "visual", "Visual rendering attributes for this geometry."},
    FieldDoc{"Geometry", "inertial", "Inertial properties expressed in this Geometry's local frame."},
    FieldDoc{"Geometry", "physics_material", "Contact/friction material parameters."},
    FieldDoc{"Geometry", "margin", "Margin and gap control the distance threshold of contact constraint."},
    FieldDoc{"Geometry", "gap", "Separation distance below `margin` that still keeps contact inactive."},
    FieldDoc{"CollisionMask", "collide_group", "The collide group of the collider."},
    FieldDoc{"CollisionMask", "collide_with", "The collide with mask of the collider."},
    FieldDoc{"GeomVisualAttrs", "color", "The color of the geometry."},
    FieldDoc{"PhysicsMaterial", "contact_model", "The contact force model"},
    FieldDoc{"PhysicsMaterial", "density", "The density of the material."},
    FieldDoc{"PhysicsMaterial", "friction", "The friction of the material including slide, spin, roll."},
    FieldDoc{"PhysicsMaterial", "condim", "The condim of the material."},
    FieldDoc{"Site", "name", "Optional site name."},
    FieldDoc{"Site", "position", "Local site translation in link frame."},
    FieldDoc{"Site", "orientation", "Local site orientation in link frame."},
    FieldDoc{"Site", "shape", "Site primitive shape type."},
    FieldDoc{"Site", "group", "The visual group of the site."},
    FieldDoc{"Site", "material", "The material of the site."},
    FieldDoc{"Site", "rgba", "The color of the site."},
    FieldDoc{"SimulateOption", "timestep", "The simulation time step in seconds."},
    FieldDoc{"SimulateOption", "gravity", "The gravity of the simulation."},
    FieldDoc{"SimulateOption", "constraint_solver_iterations",
             "The maximum number of iterations for iterative constraint solvers."},
    FieldDoc{"SimulateOption", "constraint_solver_tolerance",
             "The tolerance for iterative constraint solvers. When residual is less than tolerance, the\nsolver "
             "stops."},
    FieldDoc{"SimulateOption", "friction_model", "Friction model selector used by contact solver."},
    FieldDoc{"SimulateOption", "solver_type", "Constraint solver backend type."},
    FieldDoc{"SimulateOption", "disable_constraints", "Whether to disable all constraints."},
    FieldDoc{"SimulateOption", "disable_contacts", "Whether to disable all contacts."},
    FieldDoc{"SimulateOption", "disable_actuators", "Whether to disable all actuators."},
    FieldDoc{"SimulateOption", "disable_frictionloss",
             "Whether to disable friction-loss constraints on joints/tendons."},
    FieldDoc{"SimulateOption", "disable_equality", "Whether to disable equality constraints."},
    FieldDoc{"SimulateOption", "disable_limit", "Whether to disable joint/contact limits."},
    FieldDoc{"SimulateOption", "disable_damping", "Whether to disable damping terms."},
    FieldDoc{"SimulateOption", "disable_gravity", "Whether to disable gravity force."},
    FieldDoc{"SimulateOption", "safty_damping_clamp",
             "If true, the solver will automatically clamp damping coefficients to make spring damper\nsystem "
             "stable. This works for pos limit constraints(contact & joint pos)"},
    FieldDoc{"SimulateOption", "override_contact_force", "Global override for contact force model."},
    FieldDoc{"SimulateOption", "override_friction",
             "If specified, all friction coefficients for contacts will be overridden by this value."},
    FieldDoc{"SimulateOption", "override_contact_margin",
             "If specified, all margin values for contacts will be overridden by this value."},
    FieldDoc{"SimulateOption", "sdf_iterations",
             "Number of iterations used by SDF narrowphase optimization for each initial point."},
    FieldDoc{"SimulateOption", "sdf_initpoints", "Number of initial points sampled by SDF narrowphase contact search."},
    FieldDoc{"SimulateOption", "runtime_max_convex_hulls_per_mesh",
             "Engine-side upper bound on the number of convex hull colliders accepted for one scaled\nmesh. Meshes "
             "exceeding this budget use the single-convex path."},
    FieldDoc{"Inertia", "pos", "Center of mass in local frame."},
    FieldDoc{"Inertia", "orientation", "Principal inertia frame orientation in local frame."},
    FieldDoc{"Inertia", "mass", "Authored total mass, with owner-specific fallback semantics."},
    FieldDoc{"Inertia", "diag_inertia",
             "Actual mass-weighted principal moments about the center of mass referenced by `pos`."},
    FieldDoc{"Keyframe", "name", "Optional keyframe name."},
    FieldDoc{"Keyframe", "time", "simulation time"},
    FieldDoc{"Keyframe", "dof_pos", "DoF position vector snapshot at this keyframe."},
    FieldDoc{"Keyframe", "dof_vel", "DoF velocity vector snapshot at this keyframe."},
    FieldDoc{"Keyframe", "ctrl", "Actuator control vector snapshot at this keyframe."},
    FieldDoc{"CollisionIgnores", "link_pairs", "The link name pairs that should be ignored in collision detection."},
    FieldDoc{"CompileOptions", "shape_fit",
             "Fit primitive shapes to mesh's aabb or inertia box when a primitive shape references a\nmesh."},
    FieldDoc{"SceneStatistic", "extent", "half the side of the bounding box of the initial model."},
    FieldDoc{"SceneStatistic", "center", "extent box center"},
    FieldDoc{"AssetSpecs", "meshes", "Mesh assets indexed by mesh name."},
    FieldDoc{"AssetSpecs", "materials",
             "for user defined materials, the key is the material name\nfor in file materials, the key is the "
             "path#material_name"},
    FieldDoc{"AssetSpecs", "textures", "Texture assets indexed by texture name."},
    FieldDoc{"AssetSpecs", "skybox", "`TextureType::Skybox` texture doesn't need material element"},
    FieldDoc{"AssetSpecs", "hfields", "Height-field assets indexed by hfield name."},
    FieldDoc{"AssetSpecs", "gaussian_clouds", "Gaussian cloud assets indexed by asset name."},
    FieldDoc{"MeshAsset", "source", "Backing mesh source."},
    FieldDoc{"MeshAsset", "transform", "Transform from mesh space to geom space."},
    FieldDoc{"MeshAsset", "collision_cooking",
             "Default collision cooking policy for geometry usages of this mesh asset."},
    FieldDoc{"MeshTransform", "position", "Optional translation applied from mesh space to geom space."},
    FieldDoc{"MeshTransform", "rotation", "Optional rotation applied from mesh space to geom space."},
    FieldDoc{"MeshTransform", "scale", "Optional per-axis scaling applied from mesh space to geom space."},
    FieldDoc{"Visual", "ambient_light", "Global ambient light settings."},
    FieldDoc{"Visual", "head_light", "Camera-attached head light settings."},
    FieldDoc{"Visual", "fog_end", "Fog far distance."},
    FieldDoc{"Visual", "fog_start", "Fog start distance."},
    FieldDoc{"Visual", "fog_color", "Fog color in RGBA."},
    FieldDoc{"Visual", "z_near", "Global near clipping plane."},
    FieldDoc{"Visual", "z_far", "Global far clipping plane."},
    FieldDoc{"Visual", "dir_shadow_size", "Directional and spot light shadow map texture size."},
    FieldDoc{"Visual", "point_shadow_size", "Point light shadow map texture size."},
    FieldDoc{"Visual", "haze", "Optional haze color in RGBA."},
    FieldDoc{"Visual", "probes", "Reflection probes."},
    FieldDoc{"Visual", "ssao", "Enables Screen Space Ambient Occlusion."},
    FieldDoc{"Visual", "ssgi", "Screen Space Global Illumination settings."},
    FieldDoc{"Visual", "oit", "Enables Order Independent Transparency."},
    FieldDoc{"Visual", "env_map_intensity", "Environment map intensity multiplier."},
    FieldDoc{"Visual", "joint_color", "joint color"},
    FieldDoc{"Visual", "bv_color", "bounding volume color"},
    FieldDoc{"Visual", "contact_force_color", "contact force color"},
    FieldDoc{"Visual", "no_frustum_cull", "Disable frustum culling for all visual meshes."},
    FieldDoc{"Visual", "disable_near_clip",
             "When enabled, the near_view visibility is set to 0.01 and the scene bounds are ignored."},
    FieldDoc{"Visual", "tonemapping", "Tone mapping configuration."},
    FieldDoc{"Visual", "sensor", "Sensor visualization settings."},
    FieldDoc{"AmbientLight", "brightness", "Ambient light brightness."},
    FieldDoc{"AmbientLight", "color", "Ambient light RGB color."},
    FieldDoc{"HeadLight", "luminous_power", "Head light luminous power in lumens."},
    FieldDoc{"HeadLight", "color", "Head light RGB color."},
    FieldDoc{"ToneMapping", "method", "Tone mapping algorithm."},
    FieldDoc{"SensorVisual", "lidar_point_cloud", "Lidar point cloud visualization settings."},
    FieldDoc{"LidarPointCloudVisual", "point_size_px", "Screen-space point size in pixels."},
    FieldDoc{"LidarPointCloudVisual", "max_color_distance",
             "Maximum distance used to normalize distance-based point colors."},
    FieldDoc{"Light", "name", "Optional light name."},
    FieldDoc{"Light", "type_", "The type of the light."},
    FieldDoc{"Light", "position", "The position of the light."},
    FieldDoc{"Light", "direction", "The direction of the light. Fallback to `[0,0,-1]` if all zeros."},
    FieldDoc{"Light", "cast_shadows", "Whether the light casts shadows."},
    FieldDoc{"Light", "color", "The color of the light."},
    FieldDoc{"Light", "mode", "Target tracking mode relative to parent/body."},
    FieldDoc{"DirectionalLightDesc", "illuminance",
             "Illuminance in lux (lumens per square meter), representing the amount of light projected\nonto "
             "surfaces by this light source. Lux is used here instead of lumens because a\ndirectional light "
             "illuminates all surfaces more-or-less the same way (depending on the\nangle of incidence). Lumens "
             "can only be specified for light sources which emit light from a\nspecific area."},
    FieldDoc{"SpotLightDesc", "intensity",
             "Luminous power in lumens, representing the amount of light emitted by this source in all\ndirections."},
    FieldDoc{"SpotLightDesc", "outer_angle", "The outer angle of the spot light in degrees."},
    FieldDoc{"SpotLightDesc", "inner_angle", "The inner angle of the spot light in degrees."},
    FieldDoc{"SpotLightDesc", "range",
             "Range in meters that this light illuminates.\n\nNote that this value affects resolution of the "
             "shadow maps; generally, the\nhigher you set it, the lower-resolution your shadow maps will "
             "be.\nConsequently, you should set this value to be only the size that you need."},
    FieldDoc{"SpotLightDesc", "shadow_map_near_z",
             "The distance from the light to the near Z plane in the shadow map.\n\nObjects closer than this "
             "distance to the light won't cast shadows.\nSetting this higher increases the shadow map's "
             "precision.\n\nThis only has an effect if shadows are enabled."},
    FieldDoc{"PointLightDesc", "radius",
             "Simulates a light source coming from a spherical volume with the given\nradius.\n\nThis affects the "
             "size of specular highlights created by this light, as\nwell as the soft shadow penumbra size. "
             "Because of this, large values may\nnot produce the intended result -- for example, light radius does "
             "not\naffect shadow softness or diffuse lighting."},
    FieldDoc{"PointLightDesc", "range",
             "Cut-off for the light's area-of-effect. Fragments outside this range will not be affected\nby this "
             "light at all, so it's important to tune this together with `intensity` to\nprevent hard lighting "
             "cut-offs."},
    FieldDoc{"PointLightDesc", "shadow_map_near_z",
             "The distance from the light to near Z plane in the shadow map.\n\nObjects closer than this distance "
             "to the light won't cast shadows.\nSetting this higher increases the shadow map's precision.\n\nThis "
             "only has an effect if shadows are enabled."},
    FieldDoc{"Material", "name", "Global identifier name, if from file, file name is prefixed."},
    FieldDoc{"Material", "color", "Base albedo color."},
    FieldDoc{"Material", "emissive", "Linear RGB emissive color"},
    FieldDoc{"Material", "emissive_intensity", "Scalar intensity multiplier for emissive color."},
    FieldDoc{"Material", "specular_color", "Specular color tint."},
    FieldDoc{"Material", "texture_name", "Main texture name for this material."},
    FieldDoc{"Material", "tex_repeat", "UV repeat factor."},
    FieldDoc{"Material", "tex_translation", "UV translation offset."},
    FieldDoc{"Material", "tex_uniform", "Whether to enforce uniform texture scaling."},
    FieldDoc{"Material", "tex_origin", "Texture coordinate origin convention."},
    FieldDoc{"Material", "reflectance", "Reflection strength."},
    FieldDoc{"Material", "ior", "Index of refraction."},
    FieldDoc{"Material", "transmisive", "Transmission amount."},
    FieldDoc{"Material", "metallic", "Metallic factor."},
    FieldDoc{"Material", "roughness", "Surface roughness factor."},
    FieldDoc{"Material", "flip_tangent_u", "Flip tangent-space U axis for normal mapping."},
    FieldDoc{"Material", "flip_tangent_v", "Flip tangent-space V axis for normal mapping."},
    FieldDoc{"Material", "layers", "Additional texture layers."},
    FieldDoc{"Material", "alpha_mode", "Alpha blending/masking mode."},
    FieldDoc{"Material", "detail_repeat", "UV repeat factor for detail textures."},
    FieldDoc{"Material", "detail_strength", "Strength of detail-normal contribution."},
    FieldDoc{"Material", "both_side", "Whether to render both front and back faces."},
    FieldDoc{"Material", "depth_bias", "Depth bias used to mitigate z-fighting."},
    FieldDoc{"Material", "cast_shadow", "Whether geometries using this material cast shadows."},
    FieldDoc{"Layer", "texture_name", "Referenced texture name for this layer."},
    FieldDoc{"Layer", "role", "Semantic role of this texture layer."},
    FieldDoc{"BuildinAttr", "rgb1", "Primary color used by generated texture."},
    FieldDoc{"BuildinAttr", "rgb2", "Secondary color used by generated texture."},
    FieldDoc{"BuildinAttr", "width", "Generated texture width in pixels."},
    FieldDoc{"BuildinAttr", "height", "Generated texture height in pixels."},
    FieldDoc{"BuildinAttr", "mark", "Marker pattern type."},
    FieldDoc{"BuildinAttr", "markrgb", "Marker color."},
    FieldDoc{"DynamicTextureDesc", "channels", "Number of channels: 3 (RGB) or 4 (RGBA)."},
    FieldDoc{"Texture", "name", "Optional texture name."},
    FieldDoc{"Texture", "source", "Texture source definition."},
    FieldDoc{"Texture", "type_", "Texture usage/type."},
    FieldDoc{"Texture", "color_space", "Declared texture color space."},
    FieldDoc{"Texture", "gen_mipmaps", "Whether mipmaps should be generated."},
    FieldDoc{"Texture", "compress",
             "Whether the texture should be runtime-compressed to a GPU block-compressed\nformat (BC3 on native) "
             "at load time. Defaults to `false`; set via the MJCF\n`<compiler compress>` global flag (broadcast to "
             "every texture at compile time)."},
    FieldDoc{"Texture", "grid_size", "Optional grid size for tiled/atlas textures."},
    FieldDoc{"Texture", "grid_layout", "Optional layout mapping for skybox faces."},
    FieldDoc{"SensorSet", "subtree", "Subtree sensors."},
    FieldDoc{"SensorSet", "frame", "Frame sensors."},
    FieldDoc{"SensorSet", "joint", "Joint sensors."},
    FieldDoc{"SensorSet", "touch", "Touch sensors."},
    FieldDoc{"SensorSet", "contact", "Contact sensors."},
    FieldDoc{"SensorSet", "lidar", "RarareRud extension lidar sensors."},
    FieldDoc{"FrameSensor", "name", "Optional sensor name."},
    FieldDoc{"FrameSensor", "object_type", "Target object whose frame is sampled."},
    FieldDoc{"FrameSensor", "ref_frame", "Reference frame used to express output."},
    FieldDoc{"FrameSensor", "sensor_type", "Frame quantity to measure."},
    FieldDoc{"TouchSensor", "name", "Optional sensor name."},
    FieldDoc{"TouchSensor", "site", "Target site name used for touch sensing."},
    FieldDoc{"JointSensor", "name", "Optional sensor name."},
    FieldDoc{"JointSensor", "joint", "Target joint name."},
    FieldDoc{"JointSensor", "type_", "Joint quantity to measure."},
    FieldDoc{"SubtreeSensor", "name", "Optional sensor name."},
    FieldDoc{"SubtreeSensor", "link", "Root link name of the monitored subtree."},
    FieldDoc{"SubtreeSensor", "type_", "Subtree quantity to measure."},
    FieldDoc{"ContactSensorReport", "found", "Report whether any contact is found."},
    FieldDoc{"ContactSensorReport", "force", "Report resultant contact force."},
    FieldDoc{"ContactSensorReport", "torque", "Report resultant contact torque."},
    FieldDoc{"ContactSensorReport", "dist", "Report penetration distance (or signed distance)."},
    FieldDoc{"ContactSensorReport", "pos", "Report contact position."},
    FieldDoc{"ContactSensorReport", "normal", "Report contact normal direction."},
    FieldDoc{"ContactSensorReport", "tangent", "Report tangent direction."},
    FieldDoc{"ContactSensor", "name", "Optional contact sensor name."},
    FieldDoc{"ContactSensor", "match_", "Define the contact pair to monitor."},
    FieldDoc{"ContactSensor", "max_num", "Maximum number of contacts to record."},
    FieldDoc{"ContactSensor", "report", "Type of contact data to report."},
    FieldDoc{"ContactSensor", "reduce", "How to reduce the contacts"},
    FieldDoc{"Actuator", "name", "Optional unique actuator name."},
    FieldDoc{"Actuator", "actuator_type", "Actuator behavior model used to generate output force."},
    FieldDoc{"Actuator", "target", "The target object driven by this actuator."},
    FieldDoc{"Actuator", "ctrlrange", "Optional control input range clamp."},
    FieldDoc{"Actuator", "forcerange", "Optional output force range clamp."},
    FieldDoc{"Actuator", "gear", "Transmission gear vector from actuator scalar to 6D generalized force."},
    FieldDoc{"GeneralParam", "dyntype", "Dynamic model type for activation state update."},
    FieldDoc{"GeneralParam", "actearly", "Whether to apply activation one step early."},
    FieldDoc{"GeneralParam", "gain", "Gain function type."},
    FieldDoc{"GeneralParam", "bias", "Bias function type."},
    FieldDoc{"GeneralParam", "dynprm", "Parameters for dynamic model."},
    FieldDoc{"GeneralParam", "gainprm", "Parameters for gain model."},
    FieldDoc{"GeneralParam", "biasprm", "Parameters for bias model."},
    FieldDoc{"GeneralParam", "actrange", "Optional activation state clamp range."},
    FieldDoc{"PositionParam", "kp", "Proportional gain used by position actuator."},
    FieldDoc{"EqualityConstraintSet", "connects", "Connect constraints collection."},
    FieldDoc{"EqualityConstraintSet", "welds", "Weld constraints collection."},
    FieldDoc{"EqualityConstraintSet", "joints", "Joint coupling constraints collection."},
    FieldDoc{"EqualityConnect", "name", "Optional unique constraint name."},
    FieldDoc{"EqualityWeld", "name", "Optional unique constraint name."},
    FieldDoc{"EqualityJoint", "name", "Optional unique constraint name."},
    FieldDoc{"EqualityConnect", "active", "Whether this equality constraint is enabled."},
    FieldDoc{"EqualityWeld", "active", "Whether this equality constraint is enabled."},
    FieldDoc{"EqualityJoint", "active", "Whether this equality constraint is enabled."},
    FieldDoc{"EqualityConnect", "spring", "Soft-constraint spring/impedance parameters."},
    FieldDoc{"EqualityWeld", "spring", "Soft-constraint spring/impedance parameters."},
    FieldDoc{"EqualityJoint", "spring", "Soft-constraint spring/impedance parameters."},
    FieldDoc{"EqualityWeld", "weld_type", "Constraint mode and referenced objects for weld constraint."},
    FieldDoc{"EqualityJoint", "joint_a", "Primary joint constrained by this polynomial relationship."},
    FieldDoc{"EqualityJoint", "joint_b", "Secondary joint constrained against `joint_a`."},
    FieldDoc{"EqualityJoint", "polycoeff", "Polynomial coefficients for mapping `joint_a` position to `joint_b`."},
    FieldDoc{"EqualityConnect", "connect_type", "Constraint mode and referenced objects for connect constraint."},
    FieldDoc{"StiffnessDamping", "k", "The stiffness of the spring."},
    FieldDoc{"StiffnessDamping", "d", "The damping coefficient of the damper."},
    FieldDoc{"TendonSet", "joint_tendons", "Joint tendons that constrain joints."},
    FieldDoc{"FrequencyDampingRatio", "w", "The natural frequency of the spring-damper system."},
    FieldDoc{"FrequencyDampingRatio", "z", "The damping ratio of the spring-damper system."},
    FieldDoc{"Impedance", "d0", "Impedance value when distance is zero."},
    FieldDoc{"Impedance", "dmax", "Impedance value at or beyond normalized distance 1."},
    FieldDoc{"Impedance", "width", "Distance scale used for impedance interpolation."},
    FieldDoc{"Impedance", "middle", "Piecewise transition split point in normalized distance (0, 1)."},
    FieldDoc{"Impedance", "power", "Curve exponent controlling interpolation sharpness."},
    FieldDoc{"ImpedanceSpring", "spring", "Spring-damper coefficients."},
    FieldDoc{"ImpedanceSpring", "impedance", "Distance-dependent impedance profile."},
    FieldDoc{"ImpedanceDamping", "damping", "Damping coefficient used by friction-loss soft constraint."},
    FieldDoc{"ImpedanceDamping", "impedance", "Constant impedance factor."},
    FieldDoc{"SpringDamper", "coeff", "Spring-damper coefficients representation."},
    FieldDoc{"SpringDamper", "target_pos", "Equilibrium position of the spring."},
    FieldDoc{"JointTendon", "name", "Optional tendon name."},
    FieldDoc{"JointTendon", "joints", "Ordered joint path that defines tendon length."},
    FieldDoc{"JointTendon", "limit", "Optional tendon length limit."},
    FieldDoc{"JointTendon", "limit_force", "Constraint force model used when hitting tendon limits."},
    FieldDoc{"JointTendon", "spring", "The spring for the tendon."},
    FieldDoc{"JointTendon", "spring_length", "The rest length of the tendon spring. Only used when spring is `Some`."},
    FieldDoc{"JointTendon", "frictionloss", "Tendon friction-loss magnitude."},
    FieldDoc{"JointTendon", "friction_damping",
             "The data for frictionloss soft constraint, from solreffriction and solimpfriction."},
    FieldDoc{"JointTendonNode", "joint_name", "Joint name participating in tendon length computation."},
    FieldDoc{"JointTendonNode", "weight", "Weight applied to this joint's contribution."},
};

// One row of the class table, keyed by a single name because class names are not qualified by
// anything else. Records and enumerations share the table, for example "Camera" next to
// "JointType", so a record and an enumeration of the same name could not have separate texts here.
struct ClassDoc {
    // The class name to match, which may also be that of an enumeration in spite of the member's
    // name. Having rows in another table does not imply a row here: "World" and "Material" have
    // property texts and "PositionTrack" has member texts, yet none of the three has a class text.
    std::string_view record;
    // The class docstring, handed out exactly as written, with no trimming or wrapping. Several
    // texts for enumerations that carry data therefore begin with a newline, as "MeshSource" does
    // before its "Variants:" list. Those lists are typed by hand, so adding, renaming or changing
    // the arguments of a variant means editing the text here too; nothing ties the two together.
    std::string_view text;
};

// Class texts whose wording is fixed; the other drafts and enumerations say
// what they are.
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
    ClassDoc{"Hierarchy", "The scene hierarchy, including all bodies, geoms, lights, cameras and sites."},
    ClassDoc{"JointType", "The type of joint connecting two links."},
    ClassDoc{"CollisionMask",
             "Collision mask for a collider. Used to filter which colliders can collide with each other."},
    ClassDoc{"GeomVisualAttrs", "Visual rendering attributes for a geometry (material, color, visibility group)."},
    ClassDoc{"PhysicsMaterial", "Physical material properties governing contact force model and friction."},
    ClassDoc{"Inertia", "Inertial properties shared by links and geometries."},
    ClassDoc{"Range", "A numeric range defined by inclusive lower and upper bounds."},
    ClassDoc{"ForceOverride",
             "Contact force override model for constraint solving.\n\nVariants:\n   hard(bounciness: float, erp: "
             "float)\n   force_spring(StiffnessDamping)\n   acceleration_spring(StiffnessDamping)\n   "
             "impedance(spring: Optional[StiffnessDamping], impedance: Optional[Impedance])"},
    ClassDoc{"MeshSource",
             "\nVariants:\n   path(path: str, using_meshes: set[str])\n   buffer(data: MeshData): A simple mesh "
             "from custom input buffer, save name here and mesh in loaded_meshes."},
    ClassDoc{"MeshTransform", "From mesh to geom, subtract position and inverse rotation to geom local"},
    ClassDoc{"MeshCollisionCookPolicy",
             "Default collision cooking policy registered by an TSD mesh asset.\n\nA geometry shape may override "
             "this default when resolving its effective cooking policy. In\nparticular, `ShapeType::Sdf` always "
             "selects the SDF policy."},
    ClassDoc{"HFieldSourceType",
             "\nVariants:\n   path(path: str, content_type: Optional[str])\n   buffer(hfield: numpy.ndarray, name: "
             "str)"},
    ClassDoc{"CoACDPreprocessMode", "Preprocess mode used by `CoACD` before convex decomposition."},
    ClassDoc{"CoACDApxMode", "Convex approximation mode used by `CoACD` when building output hulls."},
    ClassDoc{"AmbientLight", "Global ambient light that illuminates all surfaces uniformly."},
    ClassDoc{"HeadLight", "There's always a head light for every camera."},
    ClassDoc{"ToneMapping", "Tone mapping configuration controlling HDR-to-LDR conversion."},
    ClassDoc{"SensorVisual", "Sensor visualization settings."},
    ClassDoc{"LidarPointCloudVisual", "Lidar point cloud visualization settings."},
    ClassDoc{"Light", "A light source in the scene with position, direction, color, and type."},
    ClassDoc{"DirectionalLightDesc", "Parameters for a directional (sun-like) light source."},
    ClassDoc{"SpotLightDesc", "Parameters for a spot light with cone angle and range."},
    ClassDoc{"PointLightDesc", "Parameters for an omnidirectional point light source."},
    ClassDoc{"RectLightDesc", "Parameters for a rectangular area light source."},
    ClassDoc{"LightType",
             "Light source type for a scene light.\n\nVariants:\n   directional(DirectionalLightDesc)\n   "
             "spot(SpotLightDesc)\n   point(PointLightDesc)\n   rect(RectLightDesc)"},
    ClassDoc{"Layer", "A texture layer within a material, binding a texture to a semantic role."},
    ClassDoc{"AlphaMode",
             "Alpha blending mode for materials.\n\nVariants:\n   opaque\n   mask(float)\n   blend\n   multiply"},
    ClassDoc{"Texture", "A texture asset with its source, type, and rendering properties."},
    ClassDoc{"TextureSource", "Source type for a texture.\n\nVariants:\n   file(str)\n   gradient(BuildinAttr)\n   "
             "checker(BuildinAttr)\n   flat(BuildinAttr)\n   dynamic(DynamicTextureDesc)"},
    ClassDoc{"BuildinAttr", "Attributes for procedurally generated textures (gradient, checker, flat)."},
    ClassDoc{"DynamicTextureDesc", "Descriptor for a dynamic texture whose pixel content is set at runtime."},
    ClassDoc{"SensorSet", "Collection of all sensor types in a scene."},
    ClassDoc{"ObjectType", "\nVariants:\n   link_inertia(str)\n   link(str)\n   geom(str)\n   site(str)"},
    ClassDoc{"FrameSensorRef", "\nVariants:\n   local\n   world\n   object(ObjectType)"},
    ClassDoc{"ContactSensor", "Sensor to report contact information between objects."},
    ClassDoc{"ContactSensorReport",
             "Type of contact data to report. If multiple fields are requested, they are reported in "
             "the\norder:`found(1)/force(3)/torque(3)/dist(1)/pos(3)/normal(3)/tangent(3)`."},
    ClassDoc{"ContactMatch", "\nVariants:\n   geom_pair(str, str)\n   link_pair(str, str)\n   subtree_pair(str, str)"},
    ClassDoc{"PositionParam", "The special parameters of position actuator."},
    ClassDoc{"WeldConstraintType",
             "\nVariants:\n   link_anchor(link_a: str, link_b: Optional[str], anchor: numpy.ndarray, "
             "relative_pose: Optional[list[float]], torque_scale: float)\n   site_pair(site_a: str, site_b: str, "
             "torque_scale: float)"},
    ClassDoc{"ConnectConstraintType",
             "The equality constraint between two links. Currently only support multibody.\n\nVariants:\n   "
             "link_anchor(link_a: str, link_b: Optional[str], anchor: numpy.ndarray)\n   site_pair(site_a: str, "
             "site_b: str)"},
    ClassDoc{"SpringLengthType",
             "The spring length type of the tendon.\n\nVariants:\n   automatic\n   fixed(float)\n   range(Range)"},
    ClassDoc{"TrackMode",
             "Camera tracking mode relative to a parent body.\n\nVariants:\n   fixed: fixed relative transform to "
             "parent body in parent frame\n   track: fixed relative position to parent body in world frame, fixed "
             "rotation in world\n   target_body(str): fixed relative position to parent body in parent frame, "
             "rotate to target body"},
    ClassDoc{"ImpedanceSpring", "Combination of spring-damper with impedance model."},
    ClassDoc{"ImpedanceDamping", "Damping model with a constant impedance factor for friction-loss constraints."},
    ClassDoc{"SpringDamper", "Define a spring-damper system."},
};

// One row of the enumeration member table. The key is again a pair, since member names recur:
// "Free" is "Free to move in all directions" under "PositionTrack" and "Free to rotate" under
// "RotationTrack". An enumeration may be covered without having a class text, as with those two.
struct MemberDoc {
    // Name of the enumeration that owns the member, in the same unqualified spelling the class
    // table uses. "JointType" has rows in both tables, so renaming such an enumeration means
    // changing its key in each of them.
    std::string_view enumeration;
    // Member name in its capitalised spelling, such as "FixedLocal". This differs from the
    // constructor table below, whose keys are lower case with underscores, so a name taken from
    // one kind of enumeration will not match in the table of the other.
    std::string_view member;
    // Text of the single member. It says nothing about the enumeration as a whole, which is the
    // class table's part, so changing what "MeshCollisionCookPolicy" means overall and what its
    // "Sdf" member means are edits in two different tables.
    std::string_view text;
};

// Texts of enumeration members, for the type stubs.
constexpr std::array kMemberDocs{
    MemberDoc{"JointType", "Revolute", "Revolute (hinge) joint with 1 DoF rotation around axis."},
    MemberDoc{"JointType", "Slide", "Slide (prismatic) joint with 1 DoF translation along axis."},
    MemberDoc{"JointType", "Ball",
              "Ball joint with 3 DoF rotation (quaternion representation uses 4 DoF in position)."},
    MemberDoc{"SolverType", "Newton", "Primal Newton solver in generalized velocity space."},
    MemberDoc{"MeshCollisionCookPolicy", "Default",
              "Use the engine default convex cooking path: single-convex with AABB convex fallback."},
    MemberDoc{"MeshCollisionCookPolicy", "ConvexDecomposition",
              "Try convex decomposition first, then fall back to the default convex cooking path."},
    MemberDoc{"MeshCollisionCookPolicy", "Sdf", "Use mesh-to-SDF cooking by default."},
    MemberDoc{"CoACDPreprocessMode", "Auto", "Let `CoACD` choose whether preprocessing is needed."},
    MemberDoc{"CoACDPreprocessMode", "On", "Force `CoACD` preprocessing on."},
    MemberDoc{"CoACDPreprocessMode", "Off", "Disable `CoACD` preprocessing."},
    MemberDoc{"CoACDApxMode", "Ch", "Build convex hull approximations."},
    MemberDoc{"CoACDApxMode", "Box", "Build box approximations."},
    MemberDoc{"PositionTrack", "Free", "Free to move in all directions"},
    MemberDoc{"PositionTrack", "FixedLocal", "Fixed the relative position to parent in local frame"},
    MemberDoc{"PositionTrack", "FixedWorld", "Fixed the relative position to parent in world frame"},
    MemberDoc{"RotationTrack", "Free", "Free to rotate"},
    MemberDoc{"RotationTrack", "FixedLocal", "Fixed the relative rotation to parent in  local frame"},
    MemberDoc{"RotationTrack", "FixedWorld", "Fixed the relative rotation to parent in world frame"},
    MemberDoc{"RotationTrack", "LookAtLink", "Always look at the target link"},
};

// One row for a static constructor of an enumeration whose variants carry data. Only some
// constructors have a row: "MeshSource" has one for "buffer" and none for "path", so a caller must
// be ready for an empty answer even when the enumeration itself is listed.
struct VariantMakerDoc {
    // Name of the enumeration that the constructor belongs to. A row here does not need one in the
    // class table: "ActuatorTarget" has a constructor text but no class text.
    std::string_view enumeration;
    // Constructor name as it is written in the variant lists of the class texts, for example
    // "target_body" or "track". Case matters, so "Fixed" would not find the row for "fixed".
    std::string_view maker;
    // Wording for this one constructor, without its signature. For "TrackMode" and for the
    // "buffer" constructor of "MeshSource" the same sentences also stand in the "Variants:" list
    // of the class text, as separate literals. A change of wording has to be made in both places,
    // or the class and its constructor will describe the variant differently.
    std::string_view text;
};

// Texts of data enumerations' static constructors, after their signatures.
constexpr std::array kVariantMakerDocs{
    VariantMakerDoc{"MeshSource", "buffer",
                    "A simple mesh from custom input buffer, save name here and mesh in loaded_meshes."},
    VariantMakerDoc{"TrackMode", "fixed", "fixed relative transform to parent body in parent frame"},
    VariantMakerDoc{"TrackMode", "track",
                    "fixed relative position to parent body in world frame, fixed rotation in world"},
    VariantMakerDoc{"TrackMode", "target_body",
                    "fixed relative position to parent body in parent frame, rotate to target body"},
    VariantMakerDoc{"ActuatorTarget", "floating_base", "e.g. freejoint or some 6 DOF target"},
};

}  // namespace

// Returns the fixed text of one property, or an empty view when the pair has no row. The empty
// view is an ordinary answer and not an error, and it is unambiguous because no row carries an
// empty text; adding one would make it look like a miss. The arguments are only read during the
// call, so they may view temporaries, while the result points into static storage and does not
// depend on them. The tables are constant-initialised, so calling this from another file's static
// initialiser works as well.
std::string_view field_doc(std::string_view record, std::string_view field) {
    // A linear scan, since the rows are grouped for reading and not sorted; switching to a binary
    // search would first require ordering them by both keys. The cost grows with the row's
    // position: "World" with "name" matches at the first comparison, "JointTendonNode" with
    // "weight" only at the last, and a miss always reads the whole table. Should a pair be entered
    // twice, the earlier row wins and the later one is never returned.
    const auto found = std::find_if(kFieldDocs.begin(), kFieldDocs.end(), [&](const FieldDoc& doc) {
        // Both halves must match, and the comparison is by content, not by pointer, so it makes no
        // difference where the caller's strings are stored. For "Camera" and "fovy", the rows of
        // "World" fail on the record alone, "Camera" with "name" passes the record but fails on
        // the field, and the scan runs on until both agree. Without the record test the first
        // "name" row would answer for every record.
        return doc.record == record && doc.field == field;
    });
    // The end check has to come before the dereference, because a miss leaves the iterator one
    // past the last row, where there is no text to read. The default-built view has a null data()
    // and size zero. A found view covers a whole literal and is followed by its terminating null,
    // so data() can serve as a C string only after empty() has been ruled out.
    return found == kFieldDocs.end() ? std::string_view{} : found->text;
}

// Looks up a class or enumeration text by its one name and returns an empty view for a name
// without a row. For example, "Probe" gives the reflection probe sentence, while "World" gives an
// empty view. A caller that needs some text in every case can use class_doc_or, which is built on
// this function; calling this one directly keeps the difference between fixed wording and none
// visible.
std::string_view class_doc(std::string_view record) {
    // Same top-down scan as for properties, but with a single key, so a repeated class name would
    // hide its second row entirely. Order has no other meaning, and a new row can go wherever it
    // reads best. The match is on the whole name: "Light" does not stop at "LightType", nor at
    // "AmbientLight", which stands earlier in the table.
    const auto found =
        std::find_if(kClassDocs.begin(), kClassDocs.end(), [&](const ClassDoc& doc) { return doc.record == record; });
    // Copies only the view out of the row, a pointer and a length, so no characters are duplicated
    // and nothing is allocated. The caller gets the literal itself, leading newlines and variant
    // lists included.
    return found == kClassDocs.end() ? std::string_view{} : found->text;
}

// Returns the text of one enumeration member, or an empty view. It never falls back to the class
// text of the enumeration, so a member without a row stays without wording even when the
// enumeration has some. For example, "JointType" with "Ball" finds the text on three rotational
// degrees of freedom, while "JointType" with "Free" finds nothing, because "Free" is listed only
// under the two tracking enumerations.
std::string_view member_doc(std::string_view enumeration, std::string_view member) {
    // The lambda captures the two arguments by reference, which is sound because find_if calls it
    // only before returning and keeps no copy of it afterwards.
    const auto found = std::find_if(kMemberDocs.begin(), kMemberDocs.end(), [&](const MemberDoc& doc) {
        // The enumeration test is what separates equal member names. For "RotationTrack" with
        // "FixedLocal", the scan first meets "PositionTrack" with "FixedLocal", rejects it on the
        // enumeration, and goes on to the rotation row. With the member test alone, the rotation
        // enumeration would be documented with the position text.
        return doc.enumeration == enumeration && doc.member == member;
    });
    // An unlisted member takes the first arm and yields a view of length zero, the same miss
    // signal the other lookups give, so callers can treat all four alike.
    return found == kMemberDocs.end() ? std::string_view{} : found->text;
}

// Returns the text of one static constructor, or an empty view. It serves enumerations built
// through functions such as "target_body", whereas member_doc serves those with plain named
// members; the tables are separate, so asking the wrong function gives an empty view and not an
// error. "TrackMode" with "track" finds its sentence here, while "LightType" with "spot" does not,
// although the class text of "LightType" lists that variant.
std::string_view variant_maker_doc(std::string_view enumeration, std::string_view maker) {
    const auto found =
        std::find_if(kVariantMakerDocs.begin(), kVariantMakerDocs.end(), [&](const VariantMakerDoc& doc) {
            // Matches on the owner as well as the constructor name, because short names such as
            // "fixed" are not unique to one enumeration: the class text of "SpringLengthType"
            // lists a "fixed" variant too. That one has no row of its own, and comparing only the
            // constructor name would give it the camera tracking sentence of "TrackMode".
            return doc.enumeration == enumeration && doc.maker == maker;
        });
    // The returned view holds only the sentence from the row. The signature that precedes it in a
    // docstring is not stored in the table, so whoever assembles the docstring has to supply it,
    // and has to do so for an empty result too.
    return found == kVariantMakerDocs.end() ? std::string_view{} : found->text;
}

// Gives the fixed class text when there is one and the caller's fallback otherwise, so the result
// is empty only if the fallback is. It returns an owning string, unlike the lookups above, because
// the fallback may be text put together at run time that no static storage holds. Taking the
// fallback by value lets a caller pass a temporary. For "SpringDamper" the result is "Define a
// spring-damper system." whatever the fallback says; for "World" it is the fallback unchanged.
std::string class_doc_or(std::string_view name, std::string fallback) {
    // The view is kept in a local so that the table is searched once, both for the test and for
    // the text. Holding it is harmless, as it refers to a literal and not to the arguments.
    const std::string_view fixed = class_doc(name);
    // An empty view is the miss signal, so a class row with an empty text would be replaced by the
    // fallback and could not be used to suppress it. The explicit std::string is needed: with a
    // string on one side and a view on the other, the conditional would have the type of the view,
    // and a view does not convert implicitly to the returned string.
    return fixed.empty() ? fallback : std::string(fixed);
}

// Tells whether a field belongs to the hidden set, which is "extension" of "World" together with
// everything importer_field accepts. Every importer field is therefore hidden, but not the other
// way round: "extension" is hidden without being an importer field. The function only answers the
// question and alters no table. Neither of the pairs it accepts has a row among the property
// texts, so field_doc returns an empty view for both.
bool hidden_field(std::string_view record, std::string_view field) {
    // The record is part of each test, so a field called "extension" on another record is not
    // hidden. "World" with "extension" is decided by the first operand and importer_field is not
    // called. "World" with "name" fails the first operand on the field and the second on the
    // record, giving false. "FreeJoint" with "damping" fails the first and passes the second,
    // giving true. As importer_field is defined further down, its declaration must already be
    // visible at this line.
    return (record == "World" && field == "extension") || importer_field(record, field);
}

// Singles out the importer fields, a narrower set than the hidden ones, for callers that must tell
// the two apart. Because hidden_field calls this function, a pair added here becomes hidden as
// well with no second edit, while a field that is to be hidden without counting as an importer
// field belongs in hidden_field instead.
bool importer_field(std::string_view record, std::string_view field) {
    // Both names must match exactly. "FreeJoint" with "armature" is refused on the field, and
    // "damping" on any other record is refused on the record, so the "damping" property of
    // "ImpedanceDamping", which has its own text above, is unaffected. An empty or unknown name
    // simply gives false.
    return record == "FreeJoint" && field == "damping";
}

}  // namespace tarquen_scene_descriptor::pybindings
