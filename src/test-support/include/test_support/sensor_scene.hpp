/*
 * Builds the plug-in registry that a world with sensors is compiled with, and reads results back
 * by sensor name. A reading joins three parts of a compiled world: the named sensor, the low-level
 * model that gives its value range, and the state's flat buffer that holds the numbers.
 * `compile_failure` uses the same registry for worlds that are meant to be refused.
 */
#pragma once

// Compiled worlds with sensors and the readings of a named sensor.

#include "test_support/world_scene.hpp"

#include "rararerud_sensors/apparent.hpp"
#include "rararerud_sensors/builder.hpp"
#include "rararerud_sensors/low/data.hpp"
#include "rararerud_sensors/low/model.hpp"

#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_hl/error.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_sites/builder.hpp>

#include <string>
#include <vector>

namespace rararerud_sensors::testing {

using namespace rararerud_hl::testing;

inline rararerud_hl::tsd2model::PluginRegistry sensor_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    plugins.add(rararerud_sites::builder::CompileSites{});
    plugins.add(builder::SensorModelBuilder{});
    return plugins;
}

// By default a sphere with 0.01 in the first size entry and zero in the other two.
inline tsd::multibody::site::Site site(std::string name, const Eigen::Vector3f& position,
                                       tsd::multibody::site::SiteShape shape = tsd::multibody::site::SiteShape::Sphere,
                                       std::array<float, 3> size = {0.01f, 0.0f, 0.0f}) {
    tsd::multibody::site::Site out;
    out.name = std::move(name);
    out.position = position;
    out.shape = shape;
    out.size = size;
    return out;
}

/// The values of the sensor called `name` in the world's buffer.
inline std::vector<float> reading(const CompiledWorld& w, const std::string& name) {
    const auto& apparent = w.model.components().get<apparent::ApparentSensorModel>();
    const auto& sensors = w.model.components().get<low::SensorModel>();
    const std::string names[] = {name};
    // `name` must belong to a sensor, as the first match is used directly. The range excludes its
    // end: 3 to 6 yields the values at 3, 4 and 5, copied out of the buffer.
    const auto [start, end] = apparent.find_by_names(names).front()->value_range(sensors);
    const auto& values = w.world.state.components.get<low::data::SensorData>().values;
    return {values.begin() + static_cast<std::ptrdiff_t>(start), values.begin() + static_cast<std::ptrdiff_t>(end)};
}

/// The text of the compile error `w` fails with; empty when it compiles.
inline std::string compile_failure(const tsd::World& w) {
    // Only a compile error becomes text; other exceptions reach the test.
    try {
        compile_world(w, sensor_plugins());
    } catch (const rararerud_hl::error::CompileError& e) {
        return e.what();
    }
    return "";
}

// Throws when the reading has fewer than three values; further ones are ignored.
inline Eigen::Vector3f vec3(const std::vector<float>& v) { return {v.at(0), v.at(1), v.at(2)}; }

}  // namespace rararerud_sensors::testing
