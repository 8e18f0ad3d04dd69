#pragma once

// Scenes compiled as the simulator compiles them, behind a header that
// brings only the scene and the model: the loader's and the compiler's
// headers are parsed once, in model_fixture.cpp, not in every test unit.

#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <string_view>

namespace zirivirid::testing {

/// `world` compiled, the files it names read below `base_dir`.
rararerud_core::model::Model compile(tarquen_scene_descriptor::World world, std::filesystem::path base_dir = {});

/// The scene of a URDF text.
tarquen_scene_descriptor::World urdf_scene(std::string_view urdf);
/// The scene of an MJCF text.
tarquen_scene_descriptor::World mjcf_scene(std::string_view mjcf);

}  // namespace zirivirid::testing
