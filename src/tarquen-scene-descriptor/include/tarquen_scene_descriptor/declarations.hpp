/*
 * Lets a header name the descriptor's types in pointers, references and function signatures
 * without including their definitions. The structs stay incomplete here, so creating one, reading
 * a member or taking its size needs the defining header. The enumerations fix their underlying
 * type, which makes them complete at once: they can be stored and passed by value, though their
 * enumerators stay unknown. Each name must sit in the same namespace as its definition; otherwise
 * it silently declares a second, unrelated type.
 */
#pragma once

// Declarations of the records and enumerations, for units that name them
// without needing their definitions (whose headers cost seconds to compile).

#include <cstdint>

namespace tarquen_scene_descriptor {

struct Include;
struct TsdX;
struct World;

namespace actuator {
struct Actuator;
struct ActuatorTarget;
// A struct despite its name, so it is incomplete here, unlike the enumerations below it.
struct ActuatorType;
struct GeneralParam;
struct PositionParam;
// The underlying type must match the definition's; a unit that sees both with different types does
// not compile.
enum class DampingType : std::uint8_t;
enum class DynType : std::uint8_t;
enum class GainType : std::uint8_t;
enum class BiasType : std::uint8_t;
}  // namespace actuator

namespace assets {
struct AssetSpecs;
struct HFieldSource;
struct HFieldSourceType;
struct MeshAsset;
struct MeshData;
struct MeshSource;
struct MeshTransform;
enum class MeshCollisionCookPolicy : std::uint8_t;
}  // namespace assets

namespace coacd {
struct CoACDConfig;
enum class CoACDPreprocessMode : std::uint8_t;
enum class CoACDApxMode : std::uint8_t;
}  // namespace coacd

namespace collision {
struct CollisionIgnores;
}  // namespace collision

namespace constraint {
// The nested cases, such as ConnectConstraintType::LinkAnchor, cannot be declared from outside
// their struct, so code that names them needs constraint.hpp.
struct ConnectConstraintType;
struct EqualityConnect;
struct EqualityConstraintSet;
struct EqualityJoint;
struct EqualityWeld;
struct WeldConstraintType;
}  // namespace constraint

namespace extension {
struct Extension;
struct Plugin;
struct PluginInstance;
}  // namespace extension

namespace force {
struct ConstraintForceModel;
struct FrequencyDampingRatio;
struct Impedance;
struct ImpedanceDamping;
struct ImpedanceSpring;
struct SpringDampCoeff;
struct SpringDamper;
// Distinct from the nested SpringDampCoeff::StiffnessDamping, which wraps a value of this type.
struct StiffnessDamping;
}  // namespace force

namespace keyframe {
struct Keyframe;
}  // namespace keyframe

namespace multibody {
struct Body;
struct FreeJoint;
struct Hierarchy;
struct Joint;
struct Link;
// Enough to hold a JointType, but writing JointType::Ball needs link.hpp.
enum class JointType : std::uint8_t;
}  // namespace multibody

namespace multibody::geom {
struct CollisionMask;
struct GeomVisualAttrs;
struct Geometry;
struct PhysicsMaterial;
enum class ShapeType : std::uint8_t;
}  // namespace multibody::geom

namespace multibody::site {
struct Site;
enum class SiteShape : std::uint8_t;
}  // namespace multibody::site

namespace others {
struct CompileOptions;
struct SceneStatistic;
enum class ShapeFit : std::uint8_t;
}  // namespace others

namespace physics {
struct ForceOverride;
struct Inertia;
struct Range;
struct SimulateOption;
enum class IntegratorMethod : std::uint8_t;
enum class SolverType : std::uint8_t;
}  // namespace physics

namespace sensor {
struct ContactMatch;
struct ContactSensor;
struct ContactSensorReport;
struct FrameSensor;
struct FrameSensorRef;
struct JointSensor;
struct LidarPattern;
struct LidarReturns;
struct LidarSensor;
struct ObjectType;
struct SensorSet;
struct SubtreeSensor;
struct TouchSensor;
enum class SubtreeSensorType : std::uint8_t;
enum class JointSensorType : std::uint8_t;
enum class FrameSensorType : std::uint8_t;
enum class ContactSensorReduce : std::uint8_t;
enum class LidarExclude : std::uint8_t;
}  // namespace sensor

namespace tendon {
struct JointTendon;
struct JointTendonNode;
struct SpringLengthType;
struct TendonSet;
}  // namespace tendon

namespace visual {
struct Color;
// A struct, as are LightType and TrackMode, so holding one by value needs its definition.
struct AlphaMode;
struct AmbientLight;
struct BuildinAttr;
struct Camera;
struct DirectionalLightDesc;
struct DynamicTextureDesc;
// Grouped by namespace, not by header: this one is defined in free_camera.hpp.
struct FreeCamera;
struct GaussianCloudSource;
struct GaussianCloudSpec;
struct GaussianSplat;
struct HeadLight;
struct Layer;
struct LidarPointCloudVisual;
struct Light;
struct LightType;
struct Material;
struct PointLightDesc;
struct Probe;
struct RectLightDesc;
struct SensorVisual;
struct SpotLightDesc;
struct SsgiSettings;
struct Texture;
struct TextureSource;
struct ToneMapping;
struct TrackMode;
struct Visual;
enum class TexcoordOrigin : std::uint8_t;
enum class TextureType : std::uint8_t;
enum class ColorSpace : std::uint8_t;
enum class Mark : std::uint8_t;
enum class MaterialRole : std::uint8_t;
enum class SkyboxLayout : std::uint8_t;
enum class PositionTrack : std::uint8_t;
enum class RotationTrack : std::uint8_t;
enum class ToneMappingMethod : std::uint8_t;
}  // namespace visual

}  // namespace tarquen_scene_descriptor
