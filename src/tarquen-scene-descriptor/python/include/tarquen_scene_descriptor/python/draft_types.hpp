#pragma once

// The records and enumerations that have Python classes, grouped by the
// unit that compiles their drafts and classes. Every unit sees the
// declarations of all of them, so a record met as a field is converted and
// registered through its one compiled draft instead of being compiled again
// in each unit that meets it.

#include "tarquen_scene_descriptor/python/draft.hpp"
#include "tarquen_scene_descriptor/world.hpp"

#define TSD_DRAFT_WORLD(R, E)                                                                                    \
    R(World) R(physics::SimulateOption) R(coacd::CoACDConfig) R(collision::CollisionIgnores)                    \
    R(others::SceneStatistic) R(others::CompileOptions) R(keyframe::Keyframe) E(physics::IntegratorMethod)      \
    E(physics::SolverType) E(physics::ForceOverride) E(others::ShapeFit) E(coacd::CoACDPreprocessMode)          \
    E(coacd::CoACDApxMode)

#define TSD_DRAFT_MULTIBODY(R, E)                                                                                 \
    R(multibody::Body) R(multibody::Hierarchy) R(multibody::Joint) R(multibody::Link) R(multibody::FreeJoint)    \
    R(multibody::geom::Geometry) R(multibody::geom::CollisionMask) R(multibody::geom::GeomVisualAttrs)         \
    R(multibody::geom::PhysicsMaterial) R(multibody::site::Site) R(physics::Range) R(physics::Inertia)          \
    R(force::FrequencyDampingRatio) R(force::Impedance) R(force::StiffnessDamping) R(force::ImpedanceSpring)   \
    R(force::SpringDamper) E(multibody::JointType) E(multibody::geom::ShapeType) E(multibody::site::SiteShape) \
    E(force::ConstraintForceModel) E(force::SpringDampCoeff)

#define TSD_DRAFT_VISUAL(R, E)                                                                                     \
    R(visual::Layer) R(visual::DirectionalLightDesc) R(visual::SpotLightDesc) R(visual::PointLightDesc)           \
    R(visual::RectLightDesc) R(visual::BuildinAttr) R(visual::Material) R(visual::Texture) R(visual::Light)       \
    R(visual::Camera) R(visual::Visual) R(visual::SensorVisual) R(visual::LidarPointCloudVisual)                 \
    R(visual::AmbientLight) R(visual::HeadLight) R(visual::FreeCamera) R(visual::Probe) R(visual::ToneMapping)   \
    R(visual::DynamicTextureDesc) R(visual::GaussianSplat) R(visual::GaussianCloudSpec)                          \
    R(visual::GaussianCloudSource) E(visual::TexcoordOrigin) E(visual::TextureType) E(visual::ColorSpace)        \
    E(visual::Mark) E(visual::MaterialRole) E(visual::SkyboxLayout) E(visual::PositionTrack)                     \
    E(visual::RotationTrack) E(visual::ToneMappingMethod) E(visual::AlphaMode) E(visual::LightType)              \
    E(visual::TrackMode) E(visual::TextureSource)

#define TSD_DRAFT_ACTUATION(R, E)                                                                                 \
    R(actuator::Actuator) R(actuator::PositionParam) R(actuator::GeneralParam)                                   \
    R(constraint::EqualityConstraintSet) R(constraint::EqualityConnect) R(constraint::EqualityWeld)             \
    R(constraint::EqualityJoint) R(tendon::JointTendon) R(tendon::JointTendonNode) E(actuator::DampingType)     \
    E(actuator::DynType) E(actuator::GainType) E(actuator::BiasType) E(actuator::ActuatorType)                  \
    E(actuator::ActuatorTarget) E(tendon::SpringLengthType) E(constraint::ConnectConstraintType)                \
    E(constraint::WeldConstraintType)

#define TSD_DRAFT_SENSOR(R, E)                                                                                    \
    R(sensor::SensorSet) R(sensor::SubtreeSensor) R(sensor::FrameSensor) R(sensor::JointSensor)                 \
    R(sensor::TouchSensor) R(sensor::ContactSensor) R(sensor::LidarSensor) R(sensor::LidarReturns)              \
    R(sensor::ContactSensorReport) E(sensor::LidarPattern) E(sensor::ContactSensorReduce) E(sensor::LidarExclude) \
    E(sensor::SubtreeSensorType) E(sensor::JointSensorType) E(sensor::FrameSensorType) E(sensor::ObjectType)    \
    E(sensor::FrameSensorRef) E(sensor::ContactMatch)

#define TSD_DRAFT_ASSET(R, E)                                                                                  \
    R(assets::AssetSpecs) R(assets::MeshAsset) R(assets::MeshData) R(assets::MeshTransform)                   \
    R(assets::HFieldSource) E(assets::HFieldSourceType) E(assets::MeshCollisionCookPolicy) E(assets::MeshSource)

#define TSD_DRAFT_ALL(R, E)                                                                            \
    TSD_DRAFT_WORLD(R, E) TSD_DRAFT_MULTIBODY(R, E) TSD_DRAFT_VISUAL(R, E) TSD_DRAFT_ACTUATION(R, E) \
    TSD_DRAFT_SENSOR(R, E) TSD_DRAFT_ASSET(R, E)

/// A record's draft and class compiled elsewhere.
#define TSD_DRAFT_RECORD_ELSEWHERE(T) \
    extern template struct PyDraft<T>; \
    extern template py::object draft_of<T>(const T&); \
    extern template T record_of<T>(py::handle); \
    extern template py::handle class_of<T>();
/// An enumeration's class compiled elsewhere.
#define TSD_DRAFT_ENUM_ELSEWHERE(T) extern template py::handle class_of<T>();
/// A record's draft and class compiled here (where classes.hpp is seen).
#define TSD_DRAFT_RECORD_HERE(T) \
    template struct PyDraft<T>; \
    template py::object draft_of<T>(const T&); \
    template T record_of<T>(py::handle); \
    template py::handle class_of<T>();
/// An enumeration's class compiled here.
#define TSD_DRAFT_ENUM_HERE(T) template py::handle class_of<T>();

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_ALL(TSD_DRAFT_RECORD_ELSEWHERE, TSD_DRAFT_ENUM_ELSEWHERE)

}  // namespace tarquen_scene_descriptor::pybindings
