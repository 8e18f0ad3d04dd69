#pragma once

// The root record of the scene descriptor: one whole scene as plain data.

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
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
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "vorrik_utils/fields.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor {

using actuator::Actuator;
using assets::AssetSpecs;
using constraint::EqualityConstraintSet;
using sensor::SensorSet;
using tendon::TendonSet;
using visual::Visual;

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

    /// Empty, or the text of the first name used twice within one kind of
    /// item.
    std::optional<std::string> check_names() const;
    std::optional<std::string> check_camera_names() const;
    std::optional<std::string> check_light_names() const;
    std::optional<std::string> check_gaussian_splat_names() const;

    /// Appends the other's bodies, world items, actuators, constraints,
    /// collision pairs, sensors and tendons after this world's, adds the
    /// assets it lacks and fills its unset simulation options; its own name,
    /// keyframes, settings and source path stay. Throws
    /// `tools::WorldToolError` with the first failed check of the merged
    /// world, and then leaves this world as it was.
    void merge(World other);
    /// `merge` without the copy that keeps this world as it was on failure:
    /// for a world its caller drops when the merge throws (a loader
    /// gathering its includes), where that copy made n merges cost n².
    void merge_or_discard(World other);

    /// Where checks run. A reader refuses, through `tsd_read_check`, a
    /// single record whose values no scene may hold (sizes that would
    /// allocate without bound, settings out of range). Everything else is
    /// checked here, on a whole world, wherever a world enters: when the
    /// loader has read a scene file with its includes, after a merge or an
    /// attach, and by the compilers: unique names, the asset catalog, the
    /// hierarchy, then the sensors' counts and rates.
    ///
    /// Empty, or the text of the first failed check above.
    std::optional<std::string> validate_structure() const;
    /// `validate_structure`, then the Gaussian-splat references.
    std::optional<std::string> validate() const;

    /// Empty, or "Gaussian splat '{}' references unknown asset '{}'." for
    /// the first splat (world splats first, then each body's links depth
    /// first) whose asset is not among the catalog's Gaussian clouds.
    std::optional<std::string> validate_gaussian_splat_references() const;
};
VORRIK_FIELDS(World, name, assets, hierarchy, actuators, equality_constraint_set, collision_ignores, simulate_option,
              visual, free_camera, sensors, tendon_set, statistic, keyframes, extension, compile_options, source_path)
constexpr RecordForm tsd_record_form(const World*) {
    return {.name = "World", .all_defaulted = true, .unread = "source_path"};
}

}  // namespace tarquen_scene_descriptor
