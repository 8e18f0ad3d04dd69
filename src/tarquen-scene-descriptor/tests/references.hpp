#pragma once

// Whether a world is whole: every name one of its records refers to names
// an item or asset of the same world, and every asset file path still
// finds its file from the world's scene-file directory.

#include "tarquen_scene_descriptor/world.hpp"

#include <string>
#include <vector>

namespace references {

using namespace tarquen_scene_descriptor;

/// Every reference of the world that names nothing in it, as "<what>
/// '<name>'"; empty when the world is whole.
std::vector<std::string> dangling(const World& world);

/// The asset file paths that find no file from the directory of the
/// world's scene file (or the working directory when it has none).
std::vector<std::string> missing_files(World world);

}  // namespace references
