#pragma once

// Solver settings from `<custom>` text entries, and the `<extension>`
// plug-in declarations.

#include <mjcf/model/custom.hpp>
#include <mjcf/model/extension.hpp>
#include <tarquen_scene_descriptor/extension.hpp>
#include <tarquen_scene_descriptor/physics.hpp>

#include <cstdint>
#include <vector>

namespace mjcf2tsd {

struct TarquenOptions {
    std::uint64_t friction_model = 2;
    tarquen_scene_descriptor::physics::SolverType solver_type = tarquen_scene_descriptor::physics::SolverType::PGS;
};

/// Every section's text entries in order, later ones winning. Throws
/// `common_compiler::LoadError` (`Compile`).
TarquenOptions compile_custom(const std::vector<mjcf::Custom>& sections);

tarquen_scene_descriptor::extension::Extension compile_extension(const std::vector<mjcf::Extension>& sections);

}  // namespace mjcf2tsd
