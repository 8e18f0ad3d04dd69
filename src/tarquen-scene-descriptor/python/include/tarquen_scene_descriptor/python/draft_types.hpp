/*
 * Sorts the record and enumeration types into macro lists and turns the joined list into explicit
 * instantiation declarations. Each list takes two macros, R for a record and E for an enumeration,
 * and applies one of them to each entry. At the bottom the joined list is expanded with the two
 * `ELSEWHERE` macros, which stops an including unit from instantiating `draft_of`, `record_of` and
 * `class_of` implicitly. A unit that expands a group with the two `HERE` macros then emits the
 * definitions that the other units link to. C++ allows such a definition after the `extern`
 * declaration in the same unit, so the compiling unit can include this header too.
 */
#pragma once

// The records and enumerations that have Python classes (named in the
// submodule or not), grouped by the unit that compiles their drafts and
// classes (`drafts_*.cpp`, a few records each, so that no unit is slow to
// compile). Every unit sees the declarations of all of them, so a record
// met as a field is converted and registered through its one compiled draft
// instead of being compiled again in each unit that meets it; a unit needs
// the definitions of the records it handles only.

#include "tarquen_scene_descriptor/python/draft.hpp"
#include "tarquen_scene_descriptor/declarations.hpp"

// The entries follow one another without separators, so whatever is passed as R or E must expand
// to complete declarations with their own semicolons. `R(World)` with TSD_DRAFT_RECORD_ELSEWHERE,
// for example, becomes four `extern template` lines for `World`. The names are relative to
// `tarquen_scene_descriptor`, so a group has to be expanded inside that namespace or one nested in
// it.
#define TSD_DRAFT_WORLD(R, E)                                                                   \
    R(World) R(collision::CollisionIgnores) R(others::SceneStatistic) R(others::CompileOptions) \
    R(keyframe::Keyframe) R(extension::Extension) R(extension::Plugin) R(extension::PluginInstance) E(others::ShapeFit)

// A type belongs in one group only: C++ permits a single explicit instantiation definition per
// program, and a type listed in two groups would be defined by both units that expand them with
// the `HERE` macros.
#define TSD_DRAFT_SIMULATE_OPTION(R, E)                                                                  \
    R(physics::SimulateOption) R(coacd::CoACDConfig) E(physics::IntegratorMethod) E(physics::SolverType) \
    E(physics::ForceOverride) E(coacd::CoACDPreprocessMode) E(coacd::CoACDApxMode)

#define TSD_DRAFT_LINK_TREE(R, E)                                                                             \
    R(multibody::Body) R(multibody::Hierarchy) R(multibody::Joint) R(multibody::Link) R(multibody::FreeJoint) \
    E(multibody::JointType)

// draft_members.cpp extends the classes of `CollisionMask`, `GeomVisualAttrs` and `Site` by hand.
// Renaming the `color` or `rgba` field there means changing the name it looks up as well.
#define TSD_DRAFT_GEOMETRY(R, E)                                                                       \
    R(multibody::geom::Geometry) R(multibody::geom::CollisionMask) R(multibody::geom::GeomVisualAttrs) \
    R(multibody::geom::PhysicsMaterial) R(multibody::site::Site) E(multibody::geom::ShapeType)         \
    E(multibody::site::SiteShape)

// `Range` gets its generated constructor replaced in draft_members.cpp, which validates the bounds
// through `Range::make`.
#define TSD_DRAFT_FORCE(R, E)                                                                                  \
    R(physics::Range) R(physics::Inertia) R(force::FrequencyDampingRatio) R(force::Impedance)                  \
    R(force::StiffnessDamping) R(force::ImpedanceSpring) R(force::ImpedanceDamping) R(force::SpringDamper) E(force::ConstraintForceModel) \
    E(force::SpringDampCoeff)

#define TSD_DRAFT_LIGHTS(R, E)                                                                                  \
    R(visual::DirectionalLightDesc) R(visual::SpotLightDesc) R(visual::PointLightDesc) R(visual::RectLightDesc) \
    R(visual::Light) E(visual::LightType) E(visual::TrackMode)

#define TSD_DRAFT_MATERIALS(R, E)                                                                                \
    R(visual::Layer) R(visual::BuildinAttr) R(visual::Material) R(visual::Texture) R(visual::DynamicTextureDesc) \
    E(visual::TexcoordOrigin) E(visual::TextureType) E(visual::ColorSpace) E(visual::Mark)                       \
    E(visual::MaterialRole) E(visual::SkyboxLayout) E(visual::AlphaMode) E(visual::TextureSource)

// The constructor of `Camera` is built in draft_members.cpp from the record's field list, so the
// order of its fields is also the order of the Python arguments.
#define TSD_DRAFT_CAMERAS(R, E)                                                                                \
    R(visual::Camera) R(visual::Visual) R(visual::SensorVisual) R(visual::LidarPointCloudVisual)               \
    R(visual::AmbientLight) R(visual::HeadLight) R(visual::FreeCamera) R(visual::Probe) R(visual::ToneMapping) R(visual::SsgiSettings) \
    E(visual::PositionTrack) E(visual::RotationTrack) E(visual::ToneMappingMethod)

#define TSD_DRAFT_SPLATS(R, E)                                                           \
    R(visual::GaussianSplat) R(visual::GaussianCloudSpec) R(visual::GaussianCloudSource)

#define TSD_DRAFT_ACTUATORS(R, E)                                                                       \
    R(actuator::Actuator) R(actuator::PositionParam) R(actuator::GeneralParam) E(actuator::DampingType) \
    E(actuator::DynType) E(actuator::GainType) E(actuator::BiasType) E(actuator::ActuatorType)          \
    E(actuator::ActuatorTarget)

#define TSD_DRAFT_CONSTRAINTS(R, E)                                                                            \
    R(constraint::EqualityConstraintSet) R(constraint::EqualityConnect) R(constraint::EqualityWeld)            \
    R(constraint::EqualityJoint) R(tendon::TendonSet) R(tendon::JointTendon) R(tendon::JointTendonNode) E(tendon::SpringLengthType) \
    E(constraint::ConnectConstraintType) E(constraint::WeldConstraintType)

#define TSD_DRAFT_FRAME_SENSORS(R, E)                                                                         \
    R(sensor::SensorSet) R(sensor::SubtreeSensor) R(sensor::FrameSensor) R(sensor::JointSensor)               \
    R(sensor::TouchSensor) E(sensor::SubtreeSensorType) E(sensor::JointSensorType) E(sensor::FrameSensorType) \
    E(sensor::ObjectType) E(sensor::FrameSensorRef)

// `LidarPattern` is listed under E although its variants carry data. It therefore has `class_of`
// and `FieldConversions` instantiated, but no `draft_of` or `record_of`; its Python class is a
// `DataEnumBox` instead of a `PyDraft`.
#define TSD_DRAFT_CONTACT_LIDAR(R, E)                                                                      \
    R(sensor::ContactSensor) R(sensor::ContactSensorReport) R(sensor::LidarSensor) R(sensor::LidarReturns) \
    E(sensor::ContactMatch) E(sensor::ContactSensorReduce) E(sensor::LidarPattern) E(sensor::LidarExclude)

#define TSD_DRAFT_ASSETS(R, E)                                                                                   \
    R(assets::AssetSpecs) R(assets::MeshAsset) R(assets::MeshData) R(assets::MeshTransform)                      \
    R(assets::HFieldSource) E(assets::HFieldSourceType) E(assets::MeshCollisionCookPolicy) E(assets::MeshSource)

// A new group has to be added here too. Without it the types of that group get no `extern`
// declaration, and units that use them would instantiate the templates again for themselves.
#define TSD_DRAFT_ALL(R, E)                                                                        \
    TSD_DRAFT_WORLD(R, E) TSD_DRAFT_SIMULATE_OPTION(R, E) TSD_DRAFT_LINK_TREE(R, E) TSD_DRAFT_GEOMETRY(R, E)   \
    TSD_DRAFT_FORCE(R, E) TSD_DRAFT_LIGHTS(R, E) TSD_DRAFT_MATERIALS(R, E) TSD_DRAFT_CAMERAS(R, E)             \
    TSD_DRAFT_SPLATS(R, E) TSD_DRAFT_ACTUATORS(R, E) TSD_DRAFT_CONSTRAINTS(R, E) TSD_DRAFT_FRAME_SENSORS(R, E) \
    TSD_DRAFT_CONTACT_LIDAR(R, E) TSD_DRAFT_ASSETS(R, E)

/// A record's draft and class compiled elsewhere.
#define TSD_DRAFT_RECORD_ELSEWHERE(T) \
    extern template py::object draft_of<T>(const T&); \
    extern template T record_of<T>(py::handle); \
    extern template py::handle class_of<T>(); \
    extern template struct FieldConversions<T>;
/// An enumeration's class compiled elsewhere.
#define TSD_DRAFT_ENUM_ELSEWHERE(T) \
    extern template py::handle class_of<T>(); \
    extern template struct FieldConversions<T>;
/// A record's draft and class compiled here (where classes.hpp is seen).
#define TSD_DRAFT_RECORD_HERE(T) \
    template py::object draft_of<T>(const T&); \
    template T record_of<T>(py::handle); \
    template py::handle class_of<T>(); \
    template struct FieldConversions<T>;
/// An enumeration's class compiled here.
#define TSD_DRAFT_ENUM_HERE(T) \
    template py::handle class_of<T>(); \
    template struct FieldConversions<T>;

namespace tarquen_scene_descriptor::pybindings {

// The expansion stands in the namespace of the templates because an explicit instantiation with an
// unqualified name must appear there. Each type declared here needs its matching `HERE` expansion
// in exactly one unit, otherwise uses of its templates end in undefined symbols at link time.
TSD_DRAFT_ALL(TSD_DRAFT_RECORD_ELSEWHERE, TSD_DRAFT_ENUM_ELSEWHERE)

}  // namespace tarquen_scene_descriptor::pybindings
