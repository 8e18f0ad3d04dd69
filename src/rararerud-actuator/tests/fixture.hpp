/*
 * Shared scene builders for the actuator tests. on_joint and position describe an actuator,
 * actuated places it with hinged links in a world, and actuator_plugins supplies the model
 * builders that compile that world. actuator_data then reaches the live state.
 */
#pragma once

// Hinged links driven by actuators, compiled with the actuator builder.

#include "test_support/world_scene.hpp"

#include "rararerud_actuator/builder.hpp"
#include "rararerud_actuator/builtin/targets/tendon.hpp"
#include "rararerud_actuator/low/data.hpp"

#include <rararerud_tendon/builder.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace rararerud_actuator::testing {

using namespace rararerud_hl::testing;
namespace act = tarquen_scene_descriptor::actuator;
using Kind = decltype(act::ActuatorType{}.value);

// Gives a new registry on each call, since compiling a world takes the registry over.
inline rararerud_hl::tsd2model::PluginRegistry actuator_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
    plugins.add(builder::ActuatorModelBuilder{});
    return plugins;
}

// Unnamed actuators do not clash, so several may share a joint; two equal names are refused by the
// builder.
inline act::Actuator on_joint(const std::string& joint, Kind kind,
                              std::optional<std::string> name = std::nullopt) {
    act::Actuator out;
    out.name = std::move(name);
    out.target.value = act::ActuatorTarget::Joint{joint};
    out.actuator_type.value = std::move(kind);
    return out;
}

// damping is read as kv by default and as a ratio with Dampratio. A timeconst of 0 means no
// activation filter.
inline act::ActuatorType::Position position(float kp, float damping, float timeconst = 0.0f,
                                            act::DampingType type = act::DampingType::Kv) {
    return {act::PositionParam{kp, damping, type, timeconst}};
}

/// `actuators` on the hinged `links`, 1 ms steps, gravity along −z.
inline tsd::World actuated(std::vector<tsd::multibody::Link> links, std::vector<act::Actuator> actuators,
                           float dt = 0.001f) {
    std::vector<tsd::multibody::Body> bodies;
    for (auto& l : links) bodies.push_back(body(std::move(l)));
    tsd::World world = world_of(std::move(bodies));
    world.simulate_option.timestep = dt;
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -9.81f};
    world.actuators = std::move(actuators);
    return world;
}

// The reference points into the state of w and must not outlive it. Controls written through it
// take effect in later steps.
inline low::data::ActuatorData& actuator_data(CompiledWorld& w) {
    return w.world.state.components.get_mut<low::data::ActuatorData>();
}

}  // namespace rararerud_actuator::testing
