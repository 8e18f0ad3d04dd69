#pragma once

// The root record of the scene descriptor: one whole scene as plain data.

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/collision.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/extension.hpp"
#include "tarquen_scene_descriptor/free_camera.hpp"
#include "tarquen_scene_descriptor/keyframe.hpp"
#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "tarquen_scene_descriptor/others.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"
#include "tarquen_scene_descriptor/unmodelled.hpp"
#include "vorrik_utils/fields.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor {

using AssetSpecs = Unmodelled<"AssetSpecs">;
using actuator::Actuator;
using constraint::EqualityConstraintSet;
using Visual = Unmodelled<"Visual">;
using sensor::SensorSet;
using tendon::TendonSet;

/// Every readable key may be missing from a file and then keeps the value
/// of the default `World`; `source_path` is never read from one.
struct World {
    std::string name;
    AssetSpecs assets;
    multibody::Hierarchy hierarchy;
    std::vector<Actuator> actuators;
    EqualityConstraintSet equality_constraint_set;
    collision::CollisionIgnores collision_ignores;
    physics::SimulateOption simulate_option;
    Visual visual;
    visual::FreeCamera free_camera;
    SensorSet sensors;
    TendonSet tendon_set;
    others::SceneStatistic statistic;
    std::vector<keyframe::Keyframe> keyframes;
    extension::Extension extension;
    others::CompileOptions compile_options;
    /// The scene file the world came from.
    std::optional<std::filesystem::path> source_path;
};
VORRIK_FIELDS(World, name, assets, hierarchy, actuators, equality_constraint_set, collision_ignores, simulate_option,
              visual, free_camera, sensors, tendon_set, statistic, keyframes, extension, compile_options, source_path)
constexpr RecordForm tsd_record_form(const World*) {
    return {.name = "World", .all_defaulted = true, .unread = "source_path"};
}

}  // namespace tarquen_scene_descriptor
