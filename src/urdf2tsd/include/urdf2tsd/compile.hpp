#pragma once

// A parsed URDF robot into a scene-descriptor world: links and joints into
// bodies, geometry and materials into the asset catalog, transmissions into
// actuators.

#include "urdf2tsd/robot.hpp"

#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace urdf2tsd {

/// Link trees deeper than this are refused: every walk of a descriptor tree
/// recurses once per level.
inline constexpr std::size_t kMaxLinkDepth = 1000;

struct CompiledRobot {
    tarquen_scene_descriptor::World world;
    /// Transmission warnings, logged by the caller once the load succeeds.
    std::vector<std::string> warnings;
};

/// `compile_world`, then `source_path` set to `source_path`. Throws
/// `common_compiler::LoadError` (`Compile`).
CompiledRobot compile_robot(const urdf::Robot& robot, const std::optional<std::filesystem::path>& source_path);

namespace compile::world {

/// Throws `common_compiler::LoadError` (`Compile`) with the text of the
/// first failure.
CompiledRobot compile_world(const urdf::Robot& robot);

}  // namespace compile::world
}  // namespace urdf2tsd
