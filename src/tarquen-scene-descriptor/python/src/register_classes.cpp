/*
 * Builds the submodule's Python classes and then relists them in a fixed order. The module handle
 * is stored first, class creation and method attachment follow, and the last step empties the
 * module of its types and puts back those named in the order table. That step relies on Python
 * dicts keeping insertion order.
 */
#include "tarquen_scene_descriptor/python/register.hpp"

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/python/draft_members.hpp"
#include "tarquen_scene_descriptor/python/world_draft.hpp"

#include <array>
#include <string_view>

namespace tarquen_scene_descriptor::pybindings {

namespace {

// Not owned: the submodule outlives every use, and no reference may be
// dropped after the interpreter has ended.
py::handle scope_module;

// The fixed order of the submodule's classes.
constexpr std::array<std::string_view, 114> kOrder{
    "World", "Body", "Geometry", "Hierarchy", "Joint", "Link", "Site", "AssetSpecs", "GaussianCloudSpec",
    "GaussianSplat", "Actuator", "EqualityConstraintSet", "EqualityConnect", "EqualityWeld", "EqualityJoint",
    "FrequencyDampingRatio", "Impedance", "StiffnessDamping", "ImpedanceSpring", "SpringDamper", "Range", "Inertia",
    "SimulateOption", "CoACDConfig", "IntegratorMethod", "SolverType", "JointType", "ShapeType", "SiteShape",
    "TexcoordOrigin", "TextureType", "ColorSpace", "Mark", "MaterialRole", "ShapeFit", "SkyboxLayout", "FreeJoint",
    "CollisionMask", "GeomVisualAttrs", "PhysicsMaterial", "Layer", "DirectionalLightDesc", "SpotLightDesc",
    "PointLightDesc", "RectLightDesc", "BuildinAttr", "Material", "Texture", "PositionTrack", "RotationTrack", "Light",
    "Camera", "Visual", "SensorVisual", "LidarPointCloudVisual", "AmbientLight", "HeadLight", "FreeCamera", "Probe",
    "ToneMapping", "ToneMappingMethod", "PositionParam", "GeneralParam", "DampingType", "DynType", "GainType",
    "BiasType", "JointTendon", "JointTendonNode", "SensorSet", "SubtreeSensor", "FrameSensor", "JointSensor",
    "TouchSensor", "ContactSensor", "LidarSensor", "LidarReturns", "LidarPattern", "ContactSensorReport",
    "ContactSensorReduce", "LidarExclude", "SubtreeSensorType", "JointSensorType", "FrameSensorType",
    "CollisionIgnores", "SceneStatistic", "CompileOptions", "Keyframe", "ConstraintForceModel", "SpringDampCoeff",
    "AlphaMode", "LightType", "TrackMode", "TextureSource", "DynamicTextureDesc", "ActuatorType", "ActuatorTarget",
    "SpringLengthType", "ObjectType", "FrameSensorRef", "ContactMatch", "ForceOverride", "CoACDPreprocessMode",
    "CoACDApxMode", "HFieldSourceType", "GaussianCloudSource", "ConnectConstraintType", "WeldConstraintType",
    "MeshCollisionCookPolicy", "MeshAsset", "MeshSource", "MeshData", "MeshTransform", "HFieldSource"};

}  // namespace

// Borrowing takes a new reference, so the caller's module_ releases only its own. The handle is
// null until register_classes has stored the module.
py::module_ class_scope() { return py::reinterpret_borrow<py::module_>(scope_module); }

void register_classes(py::module_& module) {
    // Stored before the first make_classes call, since class_scope() has no module to return until
    // then. Assigning to a handle adds no reference.
    scope_module = module;
    make_classes<World>();
    // Python names these though no record holds them.
    make_classes<physics::IntegratorMethod>();
    make_classes<sensor::LidarReturns>();
    add_world_methods(py::reinterpret_borrow<py::object>(class_of<World>()));
    add_draft_members();
    // Classes are made as the field walk meets them; the submodule lists
    // the named ones in the fixed order and keeps the others unlisted.
    py::dict made;
    // Gathers the types into a separate dict, because deleting from the module's dict while
    // walking it would break the iteration. The references in made also keep the classes alive
    // once their names are gone.
    for (auto [name, value] : module.attr("__dict__").cast<py::dict>()) {
        if (py::isinstance<py::type>(value)) made[name] = value;
    }
    // Assigning to an existing key would leave it at its old position, so each name has to go
    // before it is set again.
    for (auto [name, value] : made) py::delattr(module, name);
    // With Link, World and an unlisted Foo in made, the module ends up with World, then Link, and
    // no Foo. A table name that has no class is skipped silently.
    for (std::string_view name : kOrder) {
        py::str key{std::string(name)};
        if (made.contains(key)) module.attr(key) = made[key];
    }
}

}  // namespace tarquen_scene_descriptor::pybindings
