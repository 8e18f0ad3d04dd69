#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor {

std::optional<std::string> World::validate_structure() const {
    if (auto failure = check_names()) return failure;
    if (auto failure = assets.validate()) return failure;
    if (auto failure = hierarchy.validate()) return failure;
    // Sensor counts size the compiled buffers: a world with a hostile one
    // must not pass.
    return sensors.validate();
}

std::optional<std::string> World::validate() const {
    if (auto failure = validate_structure()) return failure;
    return validate_gaussian_splat_references();
}

}  // namespace tarquen_scene_descriptor
