/*
 * Turns JSON text or MessagePack bytes into a typed value: an entry point wraps the input in its
 * Source, starts from a value holding its defaults and passes both to read_value, which recurses
 * through the fields. The record lists are macros that are each expanded twice, here with
 * TSD_READER_ELSEWHERE to announce the instantiations and in one reader unit with TSD_READER_HERE
 * to compile them. Within a unit the announcement has to come before the definition, which
 * including this header first ensures.
 */
#pragma once

// The records whose readers the io library compiles, grouped by the unit
// that compiles them. Every reader unit sees the declarations of all of
// them, so a record met as a field is read through its one compiled reader
// instead of being compiled again in each unit that meets it; a unit
// includes the definitions of the records it reads only.

#include "json_source.hpp"
#include "msgpack_source.hpp"
#include "value_reader.hpp"

#include "tarquen_scene_descriptor/declarations.hpp"
#include "tarquen_scene_descriptor/io/read_record.hpp"

#include <string_view>

namespace tarquen_scene_descriptor::io {

template <class T>
T read_json(std::string_view text) {
    // The readers recurse as deep as the input nests, so the source is handed a depth limit along
    // with the text.
    JsonSource source(text, kJsonDepthLimit);
    // Value initialization matters: a field that the text may leave out keeps what it holds here.
    T value{};
    read_value(source, value);
    // Called once the whole value has been consumed, so an error raised here still keeps the value
    // from being returned.
    source.finish();
    return value;
}

// Takes the same path as read_json with a binary source. Tables and read_value are shared, so a
// change to them alters both forms.
template <class T>
T read_msgpack(std::string_view bytes) {
    MsgpackSource source(bytes, kMsgpackDepthBudget);
    T value{};
    read_value(source, value);
    return value;
}

}  // namespace tarquen_scene_descriptor::io

// Names are relative to tarquen_scene_descriptor, so the lists must be expanded inside that
// namespace or in io. A record belongs in one list only, since a program may hold just one
// explicit instantiation definition of a template for the same type.
#define TSD_WORLD_RECORDS(X)                                                                                     \
    X(World) X(TsdX) X(Include) X(keyframe::Keyframe) X(collision::CollisionIgnores) X(others::SceneStatistic) \
    X(others::CompileOptions) X(others::ShapeFit) X(extension::Extension) X(extension::Plugin)                \
    X(extension::PluginInstance)

// A type left out of the lists can still be read, as value_reader.hpp defines the templates, but
// each unit that meets it then compiles its own instantiation.
#define TSD_MULTIBODY_RECORDS(X)                                                                              \
    X(multibody::Hierarchy) X(multibody::Body) X(multibody::Link) X(multibody::Joint) X(multibody::JointType) \
    X(multibody::FreeJoint) X(multibody::geom::Geometry) X(multibody::geom::ShapeType)                      \
    X(multibody::geom::CollisionMask) X(multibody::geom::GeomVisualAttrs) X(multibody::geom::PhysicsMaterial) \
    X(multibody::site::Site) X(multibody::site::SiteShape)

#define TSD_PHYSICS_RECORDS(X)                                                                                  \
    X(physics::SimulateOption) X(physics::SolverType) X(physics::ForceOverride) X(physics::Range)             \
    X(physics::Inertia) X(coacd::CoACDConfig) X(force::ConstraintForceModel) X(force::StiffnessDamping)      \
    X(force::ImpedanceDamping) X(force::SpringDamper) X(force::Impedance) X(force::ImpedanceSpring)          \
    X(force::FrequencyDampingRatio)

#define TSD_SENSOR_RECORDS(X)                                                                               \
    X(sensor::SensorSet) X(sensor::FrameSensor) X(sensor::TouchSensor) X(sensor::JointSensor)             \
    X(sensor::SubtreeSensor) X(sensor::ContactSensor) X(sensor::ContactSensorReport) X(sensor::ContactMatch) \
    X(sensor::LidarSensor) X(sensor::LidarPattern)

#define TSD_ACTUATION_RECORDS(X)                                                                                \
    X(actuator::Actuator) X(actuator::GeneralParam) X(actuator::PositionParam)                                \
    X(constraint::EqualityConstraintSet) X(constraint::EqualityWeld) X(constraint::EqualityJoint)            \
    X(constraint::EqualityConnect) X(constraint::ConnectConstraintType) X(tendon::TendonSet)                 \
    X(tendon::JointTendon) X(tendon::JointTendonNode) X(tendon::SpringLengthType)

#define TSD_VISUAL_RECORDS(X)                                                                                  \
    X(visual::FreeCamera) X(visual::Camera) X(visual::Visual) X(visual::AmbientLight) X(visual::HeadLight)   \
    X(visual::ToneMapping) X(visual::SensorVisual) X(visual::SsgiSettings) X(visual::Probe) X(visual::Light) \
    X(visual::LightType) X(visual::TrackMode) X(visual::RectLightDesc) X(visual::Material) X(visual::Layer)  \
    X(visual::AlphaMode) X(visual::Color) X(visual::Texture) X(visual::TextureSource) X(visual::BuildinAttr) \
    X(visual::DynamicTextureDesc) X(visual::SkyboxLayout) X(visual::GaussianSplat) X(visual::GaussianCloudSpec)

#define TSD_ASSET_RECORDS(X)                                                                                   \
    X(assets::AssetSpecs) X(assets::MeshAsset) X(assets::MeshSource) X(assets::MeshData)                      \
    X(assets::MeshTransform) X(assets::MeshCollisionCookPolicy) X(assets::HFieldSource) X(assets::HFieldSourceType)

/// A record's reader compiled elsewhere.
#define TSD_READER_ELSEWHERE(T)                                                         \
    extern template void read_value<T>(Source&, T&);    \
    extern template T read_json<T>(std::string_view);   \
    extern template T read_msgpack<T>(std::string_view);

/// A record's reader compiled here.
#define TSD_READER_HERE(T)                                                     \
    template void read_value<T>(Source&, T&);  \
    template T read_json<T>(std::string_view); \
    template T read_msgpack<T>(std::string_view);

namespace tarquen_scene_descriptor::io {

// From here on, using a listed reader links to the compiled one instead of instantiating it. For
// the records a unit compiles itself, its later TSD_READER_HERE supplies the definition in spite
// of this declaration.
TSD_WORLD_RECORDS(TSD_READER_ELSEWHERE)
TSD_MULTIBODY_RECORDS(TSD_READER_ELSEWHERE)
TSD_PHYSICS_RECORDS(TSD_READER_ELSEWHERE)
TSD_SENSOR_RECORDS(TSD_READER_ELSEWHERE)
TSD_ACTUATION_RECORDS(TSD_READER_ELSEWHERE)
TSD_VISUAL_RECORDS(TSD_READER_ELSEWHERE)
TSD_ASSET_RECORDS(TSD_READER_ELSEWHERE)

}  // namespace tarquen_scene_descriptor::io
