/*
 * Fills the plugin registry with the builders that turn a scene description into a model. Each
 * builder is handed over as a temporary, and only the Gaussian splat compiler is given data here:
 * the catalogue of clouds that the caller passes in. The camera, light, splat and gravity
 * compensation builders name the link tree compile in their own deps(), so a need for earlier
 * results is stated there and not by a place in this list.
 */
#include "rararerud/compiler.hpp"
#include "rararerud/plugins/camera.hpp"
#include "rararerud/plugins/gaussian_splat.hpp"
#include "rararerud/plugins/gravcomp.hpp"
#include "rararerud/plugins/lights.hpp"
#include "rararerud/plugins/pickdrag.hpp"

#include <rararerud_actuator/builder.hpp>
#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_conveyor/builder.hpp>
#include <rararerud_equality/builder.hpp>
#include <rararerud_sensors/builder.hpp>
#include <rararerud_sites/builder.hpp>
#include <rararerud_tendon/builder.hpp>

namespace rararerud::compiler {

void register_plugins(rararerud_hl::tsd2model::PluginRegistry& plugins,
                      std::map<std::string, tarquen_scene_descriptor::visual::GaussianCloudSpec> clouds) {
    plugins.add(plugins::pickdrag::PickDragPlugin{});
    // The catalogue was taken by value, so it can be moved on; clouds must not be read below this
    // line.
    plugins.add(plugins::gaussian_splat::builder::CompileGaussianSplats{std::move(clouds)});
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    plugins.add(plugins::gravcomp::GravityCompensationPlugin{});
    plugins.add(plugins::camera::CompileCameras{});
    plugins.add(plugins::lights::CompileLights{});
    plugins.add(rararerud_sites::builder::CompileSites{});
    plugins.add(rararerud_sensors::builder::SensorModelBuilder{});
    plugins.add(rararerud_equality::builder::EqualityConstraintsBuilder{});
    plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
    plugins.add(rararerud_actuator::builder::ActuatorModelBuilder{});
    plugins.add(rararerud_conveyor::ConvyorModelBuilder{});
}

}  // namespace rararerud::compiler
