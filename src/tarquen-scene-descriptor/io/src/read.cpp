// The one place where the readers are instantiated, for every record of the
// descriptor and the few plain values that tests read on their own.

#include "tarquen_scene_descriptor/io/read.hpp"

#include "json_source.hpp"
#include "msgpack_source.hpp"
#include "scene_form.hpp"
#include "value_reader.hpp"

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/collision.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/extension.hpp"
#include "tarquen_scene_descriptor/free_camera.hpp"
#include "tarquen_scene_descriptor/keyframe.hpp"
#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "tarquen_scene_descriptor/others.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"
#include "tarquen_scene_descriptor/tsdx.hpp"
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "tarquen_scene_descriptor/world.hpp"


namespace tarquen_scene_descriptor::io {

template <class T>
T read_json(std::string_view text) {
    JsonSource source(text, kJsonDepthLimit);
    T value{};
    read_value(source, value);
    source.finish();
    return value;
}

template <class T>
T read_msgpack(std::string_view bytes) {
    MsgpackSource source(bytes, kMsgpackDepthBudget);
    T value{};
    read_value(source, value);
    return value;
}

TsdX read_scene_file(std::string_view bytes, Format format) {
    TsdX file;
    if (shaped_like_tsdx(bytes, format)) {
        file = read<TsdX>(bytes, format);
    } else {
        file.tsd = read<World>(bytes, format);
    }
    if (auto failure = file.tsd.validate_structure()) throw ReadError(*failure);
    return file;
}

#define TSD_READERS(T)                                  \
    template T read_json<T>(std::string_view text);    \
    template T read_msgpack<T>(std::string_view bytes);

TSD_READERS(World)
TSD_READERS(TsdX)
TSD_READERS(Include)
TSD_READERS(multibody::Hierarchy)
TSD_READERS(multibody::Body)
TSD_READERS(multibody::Link)
TSD_READERS(multibody::Joint)
TSD_READERS(multibody::JointType)
TSD_READERS(multibody::FreeJoint)
TSD_READERS(multibody::geom::Geometry)
TSD_READERS(multibody::geom::ShapeType)
TSD_READERS(multibody::geom::CollisionMask)
TSD_READERS(multibody::geom::GeomVisualAttrs)
TSD_READERS(multibody::geom::PhysicsMaterial)
TSD_READERS(multibody::site::Site)
TSD_READERS(multibody::site::SiteShape)
TSD_READERS(physics::SimulateOption)
TSD_READERS(physics::SolverType)
TSD_READERS(physics::ForceOverride)
TSD_READERS(physics::Range)
TSD_READERS(physics::Inertia)
TSD_READERS(coacd::CoACDConfig)
TSD_READERS(keyframe::Keyframe)
TSD_READERS(collision::CollisionIgnores)
TSD_READERS(others::SceneStatistic)
TSD_READERS(others::CompileOptions)
TSD_READERS(others::ShapeFit)
TSD_READERS(extension::Extension)
TSD_READERS(extension::Plugin)
TSD_READERS(extension::PluginInstance)
TSD_READERS(force::ConstraintForceModel)
TSD_READERS(force::StiffnessDamping)
TSD_READERS(force::ImpedanceDamping)
TSD_READERS(force::SpringDamper)
TSD_READERS(force::Impedance)
TSD_READERS(force::ImpedanceSpring)
TSD_READERS(force::FrequencyDampingRatio)
TSD_READERS(sensor::SensorSet)
TSD_READERS(sensor::FrameSensor)
TSD_READERS(sensor::TouchSensor)
TSD_READERS(sensor::JointSensor)
TSD_READERS(sensor::SubtreeSensor)
TSD_READERS(sensor::ContactSensor)
TSD_READERS(sensor::ContactSensorReport)
TSD_READERS(sensor::ContactMatch)
TSD_READERS(sensor::LidarSensor)
TSD_READERS(sensor::LidarPattern)
TSD_READERS(actuator::Actuator)
TSD_READERS(actuator::GeneralParam)
TSD_READERS(actuator::PositionParam)
TSD_READERS(constraint::EqualityConstraintSet)
TSD_READERS(constraint::EqualityWeld)
TSD_READERS(constraint::EqualityJoint)
TSD_READERS(constraint::EqualityConnect)
TSD_READERS(constraint::ConnectConstraintType)
TSD_READERS(tendon::TendonSet)
TSD_READERS(tendon::JointTendon)
TSD_READERS(tendon::JointTendonNode)
TSD_READERS(tendon::SpringLengthType)
TSD_READERS(visual::FreeCamera)
TSD_READERS(visual::Camera)
TSD_READERS(assets::AssetSpecs)
TSD_READERS(assets::MeshAsset)
TSD_READERS(assets::MeshSource)
TSD_READERS(assets::MeshData)
TSD_READERS(assets::MeshTransform)
TSD_READERS(assets::MeshCollisionCookPolicy)
TSD_READERS(assets::HFieldSource)
TSD_READERS(assets::HFieldSourceType)
TSD_READERS(visual::Visual)
TSD_READERS(visual::AmbientLight)
TSD_READERS(visual::HeadLight)
TSD_READERS(visual::ToneMapping)
TSD_READERS(visual::SensorVisual)
TSD_READERS(visual::SsgiSettings)
TSD_READERS(visual::Probe)
TSD_READERS(visual::Light)
TSD_READERS(visual::LightType)
TSD_READERS(visual::TrackMode)
TSD_READERS(visual::RectLightDesc)
TSD_READERS(visual::Material)
TSD_READERS(visual::Layer)
TSD_READERS(visual::AlphaMode)
TSD_READERS(visual::Color)
TSD_READERS(visual::Texture)
TSD_READERS(visual::TextureSource)
TSD_READERS(visual::BuildinAttr)
TSD_READERS(visual::DynamicTextureDesc)
TSD_READERS(visual::SkyboxLayout)
TSD_READERS(visual::GaussianSplat)
TSD_READERS(visual::GaussianCloudSpec)
TSD_READERS(bool)
TSD_READERS(float)
TSD_READERS(std::uint32_t)
TSD_READERS(std::string)
TSD_READERS(std::vector<float>)
TSD_READERS(Eigen::Vector3f)
TSD_READERS(Eigen::Quaternionf)

}  // namespace tarquen_scene_descriptor::io
